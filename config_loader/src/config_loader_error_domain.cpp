/*
 * Gives the loaders' error domain its texts and its way of throwing, and holds the constant
 * instance that the error codes refer to.
 */
#include "tovo/kiv/configuration/config_loader_error_domain.h"

#include "tovo/core/throw_or_terminate.h"

namespace tovo::kiv::configuration {
ORVA_FLAVOUR_NAMESPACE {
  char const* ConfigLoaderErrorDomain::Name() const noexcept { return "Configuration loader"; }
  char const* ConfigLoaderErrorDomain::Message(CodeType) const noexcept { return "Configuration not found"; }
  void ConfigLoaderErrorDomain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    tovo::core::throw_or_terminate<ConfigLoaderException>(code);
  }

  namespace {
  // Being constexpr, it needs no start-up code, so a loader made while static objects are still
  // being set up can refer to it.
  constexpr ConfigLoaderErrorDomain config_loader_domain;
  }  // namespace

  tovo::core::ErrorDomain const& GetConfigLoaderErrorDomain() noexcept { return config_loader_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
