#pragma once
/// The errors of the configuration loaders: domain "Configuration loader",
/// id 0xC00000007A000124, whose message is "Configuration not found" for every code.

#include <cstdint>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"
#include "tovo/core/error_code.h"

namespace tovo::kiv::configuration {

enum class Config_loader_errc : std::int32_t {
  configuration_not_found = 1,
};

ORVA_FLAVOUR_NAMESPACE {
  class ConfigLoaderException : public ara::core::Exception {
   public:
    explicit ConfigLoaderException(tovo::core::Error_code error) noexcept : Exception{error} {}
  };

  class ConfigLoaderErrorDomain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0xC00000007A000124ULL;
    constexpr ConfigLoaderErrorDomain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override;
    char const* Message(CodeType code) const noexcept override;
    /// Throws ConfigLoaderException holding a copy of `code`.
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override;
  };

  tovo::core::ErrorDomain const& GetConfigLoaderErrorDomain() noexcept;

  inline tovo::core::Error_code MakeErrorCode(Config_loader_errc code,
                                              tovo::core::ErrorDomain::SupportDataType data) noexcept {
    return tovo::core::detail::make_code(code, GetConfigLoaderErrorDomain(), data);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::configuration
