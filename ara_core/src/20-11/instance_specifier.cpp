/*
 * Builds instance specifiers under the 20-11 rules, which keep a bad path and a bad short name
 * apart as two core-domain codes. The constructor throws the code, and Create returns it in a
 * Result.
 */
#include "ara/core/instance_specifier.h"

#include "ara/core/instance_specifier_check.h"
#include "tovo/core/optional.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {
namespace {

/// The core-domain code of an invalid text, or nothing for a valid one.
tovo::core::optional<ErrorCode> failure_of(StringView text) noexcept {
  switch (detail::check_instance_specifier(text)) {
    case detail::Specifier_check::valid:
      return std::nullopt;
    case detail::Specifier_check::bad_path:
      return MakeErrorCode(CoreErrc::kInvalidMetaModelPath, 0);
    case detail::Specifier_check::bad_shortname:
      // Leaves the switch for the return below it, so the function ends in a return whatever the
      // value.
      break;
  }
  return MakeErrorCode(CoreErrc::kInvalidMetaModelShortname, 0);
}

}  // namespace

InstanceSpecifier::InstanceSpecifier(StringView meta_model_identifier) : view_{meta_model_identifier} {
  if (auto const error = failure_of(view_)) tovo::core::throw_or_terminate<CoreException>(*error);
}

Result<InstanceSpecifier> InstanceSpecifier::Create(StringView meta_model_identifier) noexcept {
  if (auto const error = failure_of(meta_model_identifier)) return Result<InstanceSpecifier>::FromError(*error);
  // The text has just passed failure_of; the Validated tag marks it as checked.
  return InstanceSpecifier{meta_model_identifier, Validated{}};
}

}  // namespace ara::core
