/*
 * Ties the CoreErrc values to a domain object that names them, gives their text and throws them as
 * exceptions. MakeErrorCode joins a value with that object, and code holding the result reaches
 * Message and ThrowAsException through it. Outside the 20-11 flavour the header declares nothing
 * of this.
 */
#pragma once
/// The core error domain of the 20-11 flavour: "Core", id 0x8000000000000014. Its one
/// instance lives in liborva-core-20-11.

#include <cstdint>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"

#if ORVA_FLAVOUR_20_11
namespace ara::core {

enum class CoreErrc : std::int32_t {
  kInvalidArgument = 22,
  kInvalidMetaModelShortname = 137,
  kInvalidMetaModelPath = 138,
};

ORVA_FLAVOUR_NAMESPACE {
  class CoreException : public Exception {
   public:
    explicit CoreException(tovo::core::Error_code error) noexcept;
    char const* what() const noexcept override;
  };

  class CoreErrorDomain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0x8000000000000014ULL;
    constexpr CoreErrorDomain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override;
    char const* Message(CodeType code) const noexcept override;
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override;
  };

  tovo::core::ErrorDomain const& GetCoreErrorDomain() noexcept;

  inline tovo::core::Error_code MakeErrorCode(CoreErrc code, tovo::core::ErrorDomain::SupportDataType data) noexcept {
    // Takes the domain from the accessor instead of building one here, so every code made this way
    // refers to the same instance.
    return tovo::core::detail::make_code(code, GetCoreErrorDomain(), data);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
#endif
