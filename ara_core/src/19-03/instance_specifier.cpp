/*
 * Builds instance specifiers from text under the 19-03 rules, where every validation failure
 * becomes the single code kInvalidSpecifier. The constructor reports it by throwing, while
 * MakeInstanceSpecifier returns it in a Result. The latter goes through Preconstruct, which
 * validates and yields a token, and then builds the object from that token.
 */
#include "ara/core/instance_specifier.h"

#include "ara/core/instance_specifier_check.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {
namespace {
bool is_valid(StringView text) noexcept {
  return detail::check_instance_specifier(text) == detail::Specifier_check::valid;
}
// Both bad_path and bad_shortname end up here, so callers can't tell them apart.
ErrorCode invalid_specifier() noexcept { return MakeErrorCode(InstanceSpecifierErrc::kInvalidSpecifier, 0); }
}  // namespace

Result<InstanceSpecifier::ConstructionToken> InstanceSpecifier::Preconstruct(
    StringView meta_model_identifier) noexcept {
  if (!is_valid(meta_model_identifier)) return Result<ConstructionToken>::FromError(invalid_specifier());
  return ConstructionToken{meta_model_identifier};
}

InstanceSpecifier::InstanceSpecifier(StringView meta_model_identifier) : view_{meta_model_identifier} {
  // Runs after view_ is set; a throw here means that no invalid object comes into being.
  if (!is_valid(view_)) tovo::core::throw_or_terminate<InstanceSpecifierException>(invalid_specifier());
}

ORVA_FLAVOUR_NAMESPACE {
  Result<InstanceSpecifier> MakeInstanceSpecifier(StringView meta_model_identifier) noexcept {
    auto token = InstanceSpecifier::Preconstruct(meta_model_identifier);
    // The token's error is passed on unchanged, and Value() is reached only once a token exists.
    if (!token) return Result<InstanceSpecifier>::FromError(token.Error());
    return InstanceSpecifier{std::move(token).Value()};
  }
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::core
