/*
 * Gives the 19-03 flavour its error for invalid instance specifiers. MakeErrorCode joins the value
 * with the domain object from GetInstanceSpecifierErrorDomain, and the code's text and exception
 * are then reached through that object. Outside 19-03 the header declares nothing of this.
 */
#pragma once
/// The instance-specifier error domain of the 19-03 flavour: "InstanceSpecifier", id
/// 0xC00000007A000123. Its one instance lives in liborva-core-19-03.

#include <cstdint>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"

#if ORVA_FLAVOUR_19_03
namespace ara::core {

enum class InstanceSpecifierErrc : std::int32_t {
  // The single value covers bad paths and bad shortnames alike, so a caller cannot tell the two
  // apart by code.
  kInvalidSpecifier = 1,
};

ORVA_FLAVOUR_NAMESPACE {
  class InstanceSpecifierException : public Exception {
   public:
    explicit InstanceSpecifierException(tovo::core::Error_code error) noexcept;
    char const* what() const noexcept override;
  };

  class InstanceSpecifierErrorDomain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0xC00000007A000123ULL;
    constexpr InstanceSpecifierErrorDomain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override;
    char const* Message(CodeType code) const noexcept override;
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override;
  };

  tovo::core::ErrorDomain const& GetInstanceSpecifierErrorDomain() noexcept;

  inline tovo::core::Error_code MakeErrorCode(InstanceSpecifierErrc code,
                                              tovo::core::ErrorDomain::SupportDataType data) noexcept {
    // The data value is passed on unchanged beside the code and the shared domain.
    return tovo::core::detail::make_code(code, GetInstanceSpecifierErrorDomain(), data);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
#endif
