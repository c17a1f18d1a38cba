/*
 * Ties the factory's failure codes to an error domain: MakeErrorCode joins a code and its support
 * data to the domain that GetPowerConnectorErrorDomain returns, and through that domain the code
 * later yields its text or is thrown as Power_connector_exception. The exception keeps the whole
 * error and looks its text up on demand.
 */
#pragma once
/// The errors of the power connector factory: domain "S2R", id 0x07A000000000FFFF.

#include <cstdint>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"
#include "tovo/core/error_code.h"

namespace tovo::s2r {

// The numbers are stored in error codes and cast back to this enum for the text, so renumbering
// changes what a stored value means.
enum class Power_connector_errc : std::int32_t {
  shared_library_not_loaded = 1,
  create_function_invalid = 2,
};

/// The static message of a code; "Unsupported error code." for an unknown one.
char const* error_code_to_string(Power_connector_errc code) noexcept;

ORVA_FLAVOUR_NAMESPACE {
  class Power_connector_exception : public ara::core::Exception {
   public:
    explicit Power_connector_exception(tovo::core::Error_code error) noexcept : Exception{error} {}
    char const* what() const noexcept override;
  };

  class Power_connector_error_domain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0x07A000000000FFFFULL;
    constexpr Power_connector_error_domain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override;
    char const* Message(CodeType code) const noexcept override;
    // Being [[noreturn]], an override must leave by throwing or end the process; returning is
    // undefined behaviour.
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override;
  };

  tovo::core::ErrorDomain const& GetPowerConnectorErrorDomain() noexcept;

  inline tovo::core::Error_code MakeErrorCode(Power_connector_errc code,
                                              tovo::core::ErrorDomain::SupportDataType data) noexcept {
    return tovo::core::detail::make_code(code, GetPowerConnectorErrorDomain(), data);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::s2r
