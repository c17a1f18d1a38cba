/*
 * Gives the tests a small error domain with two codes, its own exception type and one shared
 * domain object. MakeErrorCode ties a TestErrc to that object, and ThrowAsException turns such a
 * code into a TestException.
 */
#pragma once
// An error domain of the tests' own, made from the headers alone.

#include "ara/core/exception.h"
#include "tovo/core/detail/error_domain_parts.h"
#include "tovo/core/error_code.h"
#include "tovo/core/throw_or_terminate.h"

namespace orva_test {

enum class TestErrc : std::int32_t { kBroken = 1, kWorn = 2 };

class TestException : public ara::core::Exception {
 public:
  using Exception::Exception;
};

class TestErrorDomain final : public tovo::core::ErrorDomain {
 public:
  constexpr TestErrorDomain() noexcept : ErrorDomain{0xC000000000000099ULL} {}
  char const* Name() const noexcept override { return "Test"; }
  // Any code other than 1 reads as "worn", not just kWorn.
  char const* Message(CodeType code) const noexcept override { return code == 1 ? "broken" : "worn"; }
  [[noreturn]] void ThrowAsException(tovo::core::Error_code const& code) const noexcept(false) override {
    tovo::core::throw_or_terminate<TestException>(code);
  }
};

// Being inline, it is one object across all translation units, so tests can compare its address.
inline constexpr TestErrorDomain test_domain;

inline tovo::core::Error_code MakeErrorCode(TestErrc code, tovo::core::ErrorDomain::SupportDataType data) noexcept {
  return tovo::core::detail::make_code(code, test_domain, data);
}

}  // namespace orva_test
