/*
 * Carries promise and future failures as error codes, in every flavour. MakeErrorCode joins a
 * FutureErrc with the one domain object, whose ThrowAsException turns the code back into a
 * FutureException; future_errc_from_std_error brings in failures of the standard library's
 * futures.
 */
#pragma once
/// The errors of promises and futures: domain "Future", id 0x8000000000000013. The domain
/// is defined in this header; its texts come from the base library's table.

#include <cstdint>
#include <future>

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"
#include "tovo/core/errc_util.h"
#include "tovo/core/throw_or_terminate.h"

namespace ara::core {

enum class FutureErrc : std::int32_t {
  kBrokenPromise = 101,
  kFutureAlreadyRetrieved = 102,
  kPromiseAlreadySatisfied = 103,
  kNoState = 104,
};

ORVA_FLAVOUR_NAMESPACE {
  class FutureException : public Exception {
   public:
    explicit FutureException(tovo::core::Error_code error) noexcept : Exception{error} {}
    // Looks the text up by value alone, without the detour through the code's domain that the base
    // class takes.
    char const* what() const noexcept override { return tovo::core::future_errc_util::errc_to_string(Error().Value()); }
  };

  class FutureErrorDomain final : public tovo::core::ErrorDomain {
   public:
    static constexpr IdType kId = 0x8000000000000013ULL;
    constexpr FutureErrorDomain() noexcept : ErrorDomain{kId} {}
    char const* Name() const noexcept override { return "Future"; }
    char const* Message(CodeType code) const noexcept override {
      return tovo::core::future_errc_util::errc_to_string(code);
    }
    [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override {
      tovo::core::throw_or_terminate<FutureException>(code);
    }
  };

  inline tovo::core::ErrorDomain const& GetFutureErrorDomain() noexcept {
    // Being constexpr, the object needs no initialisation at run time, so it can be used during
    // static start-up; as a static of an inline function it is shared by all translation units.
    static constexpr FutureErrorDomain domain;
    return domain;
  }

  inline tovo::core::Error_code MakeErrorCode(FutureErrc code, tovo::core::ErrorDomain::SupportDataType data) noexcept {
    return tovo::core::detail::make_code(code, GetFutureErrorDomain(), data);
  }

  /// A standard future error as a code of this domain: promise_already_satisfied gives 103,
  /// future_already_retrieved 102, anything else no_state 104.
  inline tovo::core::Error_code future_errc_from_std_error(std::future_error const& e) noexcept {
    // The category comes first because equal numbers in another category mean other errors.
    if (e.code().category() == std::future_category()) {
      if (e.code().value() == static_cast<int>(std::future_errc::promise_already_satisfied)) {
        return MakeErrorCode(FutureErrc::kPromiseAlreadySatisfied, 0);
      }
      if (e.code().value() == static_cast<int>(std::future_errc::future_already_retrieved)) {
        return MakeErrorCode(FutureErrc::kFutureAlreadyRetrieved, 0);
      }
    }
    // A standard broken_promise ends here too and gives 104, not 101.
    return MakeErrorCode(FutureErrc::kNoState, 0);
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core
