/*
 * Resolves codes to text through a single table, which error_code_to_string searches for both the
 * exception's what() and the domain's Message(), so the two give the same text for a code. One
 * constant domain object serves the callers of GetPowerConnectorErrorDomain.
 */
#include "tovo/s2r/power_connector_error_domain.h"

#include "tovo/core/throw_or_terminate.h"

namespace tovo::s2r {

namespace {
// Rows are keyed by the enumerator's number: 2 gives "Power_connector create function invalid". An
// enumerator added without a row gets the fallback text.
constexpr tovo::core::detail::Message_row kMessages[] = {
    {static_cast<std::int32_t>(Power_connector_errc::shared_library_not_loaded), "Shared library could not be loaded"},
    {static_cast<std::int32_t>(Power_connector_errc::create_function_invalid),
     "Power_connector create function invalid"},
};
}  // namespace

char const* error_code_to_string(Power_connector_errc code) noexcept {
  return tovo::core::detail::message_of(kMessages, static_cast<std::int32_t>(code), "Unsupported error code.");
}

ORVA_FLAVOUR_NAMESPACE {
  char const* Power_connector_exception::what() const noexcept {
    return error_code_to_string(static_cast<Power_connector_errc>(Error().Value()));
  }

  char const* Power_connector_error_domain::Name() const noexcept { return "S2R"; }
  char const* Power_connector_error_domain::Message(CodeType code) const noexcept {
    // The enum has a fixed underlying type, so casting a number without an enumerator, such as 3,
    // is valid and ends in the fallback.
    return error_code_to_string(static_cast<Power_connector_errc>(code));
  }
  void Power_connector_error_domain::ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) {
    tovo::core::throw_or_terminate<Power_connector_exception>(code);
  }

  namespace {
  // Initialised at compile time, so static initialisers elsewhere can already make error codes
  // with it.
  constexpr Power_connector_error_domain power_connector_domain;
  }  // namespace

  tovo::core::ErrorDomain const& GetPowerConnectorErrorDomain() noexcept { return power_connector_domain; }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::s2r
