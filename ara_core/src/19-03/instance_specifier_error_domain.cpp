/*
 * Defines the 19-03 error domain for instance specifiers and its exception. Both take their texts
 * from the same table, so what() and Message() agree for the same code.
 */
#include "ara/core/instance_specifier_error_domain.h"

#include "tovo/core/errc_util.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {
ORVA_FLAVOUR_NAMESPACE {
  InstanceSpecifierException::InstanceSpecifierException(tovo::core::Error_code error) noexcept : Exception{error} {}
  char const* InstanceSpecifierException::what() const noexcept {
    return tovo::core::instance_specifier_errc_util::errc_to_string(Error().Value());
  }

  char const* InstanceSpecifierErrorDomain::Name() const noexcept { return "InstanceSpecifier"; }
  char const* InstanceSpecifierErrorDomain::Message(CodeType code) const noexcept {
    return tovo::core::instance_specifier_errc_util::errc_to_string(code);
  }
  void InstanceSpecifierErrorDomain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    // The whole code travels in the exception, so what() can later look up its value.
    tovo::core::throw_or_terminate<InstanceSpecifierException>(code);
  }

  namespace {
  // Constant-initialised, so the getter may be called even while other static objects are being
  // constructed.
  constexpr InstanceSpecifierErrorDomain instance_specifier_domain;
  }  // namespace

  tovo::core::ErrorDomain const& GetInstanceSpecifierErrorDomain() noexcept { return instance_specifier_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
