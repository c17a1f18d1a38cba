/*
 * Defines the 20-11 core error domain and its exception. A code's value leads to the same text
 * through either, since what() and Message() use one lookup.
 */
#include "ara/core/core_error_domain.h"

#include "tovo/core/errc_util.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {
ORVA_FLAVOUR_NAMESPACE {
  CoreException::CoreException(tovo::core::Error_code error) noexcept : Exception{error} {}
  char const* CoreException::what() const noexcept {
    return tovo::core::core_errc_util::errc_to_string(Error().Value());
  }

  char const* CoreErrorDomain::Name() const noexcept { return "Core"; }
  char const* CoreErrorDomain::Message(CodeType code) const noexcept {
    return tovo::core::core_errc_util::errc_to_string(code);
  }
  void CoreErrorDomain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    // Passes on the complete code, from which what() reads the value when asked.
    tovo::core::throw_or_terminate<CoreException>(code);
  }

  namespace {
  // One constant-initialised object serves every caller of the getter, even during static
  // initialisation.
  constexpr CoreErrorDomain core_domain;
  }  // namespace

  tovo::core::ErrorDomain const& GetCoreErrorDomain() noexcept { return core_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
