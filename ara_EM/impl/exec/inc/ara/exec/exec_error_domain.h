#pragma once
/// The execution error domain "Exec" (id 0x8000000000000202) of the 20-11 interface, its
/// codes and its exception. Every code that the library makes carries support data 0.

#include <cstdint>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"
#include "tovo/core/error_code.h"

#if ORVA_FLAVOUR_20_11
namespace ara::exec {

enum class ExecErrc : std::int32_t {
  kGeneralError = 1,
  kInvalidArguments = 2,
  kCommunicationError = 3,
  kMetaModelError = 4,
  kCancelled = 5,
  kFailed = 6,
  kFailedUnexpectedTerminationOnExit = 7,
  kFailedUnexpectedTerminationOnEnter = 8,
  kInvalidTransition = 9,
  kAlreadyInState = 10,
  kInTransitionToSameState = 11,
  kNoTimeStamp = 12,
};

ORVA_FLAVOUR_NAMESPACE {
  /// Holds an error code of the domain; `what` is the code's message.
  class ExecException : public ara::core::Exception {
   public:
    explicit ExecException(tovo::core::Error_code error) noexcept : Exception{error} {}
  };

  class ExecErrorDomain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0x8000000000000202ULL;
    constexpr ExecErrorDomain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override;
    /// "Unknown error!" for a code outside the table, negative codes included.
    char const* Message(CodeType code) const noexcept override;
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override;
  };

  tovo::core::ErrorDomain const& GetExecErrorDomain() noexcept;

  inline tovo::core::Error_code MakeErrorCode(ExecErrc code, tovo::core::ErrorDomain::SupportDataType data) noexcept {
    return tovo::core::detail::make_code(code, GetExecErrorDomain(), data);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
#endif
