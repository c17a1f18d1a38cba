/*
 * Pins how Result and Error_code behave: which operations exist at compile time, how an error code
 * lies in memory, and what a result gives back as value, error or fallback. Most error cases go
 * through the tests' own domain, so a TestErrc turns into an Error_code and, on ValueOrThrow, into
 * a TestException. Local types with throwing constructors show that a failed emplace changes
 * nothing. The last test expects the process to die when Value is asked of an error.
 */
#include "ara/core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "test_domain.h"
#include "test_support.h"

namespace {

using orva_test::TestErrc;
using tovo::core::Error_code;
using tovo::core::Result;

struct NoDefault {
  explicit NoDefault(int v) : value{v} {}
  int value;
};

static_assert(std::is_default_constructible_v<Result<void>>);
// A default Result would have to hold a default value, and NoDefault has none.
static_assert(!std::is_default_constructible_v<Result<NoDefault>>);
static_assert(std::is_nothrow_move_constructible_v<Result<std::string>>);
// Copyable exactly when the value is, so that containers, std::function and mocks see the truth.
static_assert(std::is_copy_constructible_v<Result<std::string>> && std::is_copy_assignable_v<Result<std::string>>);
// The traits have to say no, not merely fail when a copy is instantiated, since generic code asks
// them first.
static_assert(!std::is_copy_constructible_v<Result<std::unique_ptr<int>>> &&
              !std::is_copy_assignable_v<Result<std::unique_ptr<int>>>);
static_assert(!std::is_copy_constructible_v<ara::core::Variant<int, std::unique_ptr<int>>>);
static_assert(std::is_nothrow_move_constructible_v<Result<std::unique_ptr<int>>>);

TEST(ErrorCode, PinsItsLayoutPerFlavour) {
  Error_code const code{TestErrc::kWorn, 9};
  // The value kWorn, 2, takes the first four bytes; the domain pointer follows at its aligned
  // offset 8 and the support data, 9, at 16.
  EXPECT_EQ(orva_test::read_at<std::int32_t>(code, 0), 2);
  EXPECT_EQ(orva_test::read_at<void const*>(code, 8), &orva_test::test_domain);
  EXPECT_EQ(orva_test::read_at<std::int32_t>(code, 16), 9);
#if ORVA_TEST_FLAVOUR == 1903
  EXPECT_EQ(sizeof code, 32U);
  // This flavour carries eight more bytes, which have to read as zero.
  EXPECT_EQ(orva_test::read_at<std::uint64_t>(code, 24), 0U);
#else
  EXPECT_EQ(sizeof code, 24U);
#endif
}

TEST(ErrorCode, ComparesValueAndDomainIdButNotSupportData) {
  // Has the same id as test_domain but another address, so the equality below fails if domains are
  // compared by pointer.
  orva_test::TestErrorDomain const second_instance;
  Error_code const a{1, orva_test::test_domain, 5};
  EXPECT_EQ(a, (Error_code{1, second_instance, 0}));
  EXPECT_NE(a, (Error_code{2, orva_test::test_domain, 5}));
  EXPECT_EQ(a.Message(), "broken");
  EXPECT_THROW(a.ThrowAsException(), orva_test::TestException);
}

TEST(Result, VoidDefaultsToSuccess) {
  Result<void> const ok;
  EXPECT_TRUE(ok.HasValue());
  // Alternative 0 is the value and 1 the error, for void as well.
  EXPECT_EQ(ok.variant().index(), 0U);
  auto const failed = Result<void>::FromError(TestErrc::kBroken);
  EXPECT_FALSE(failed);
  EXPECT_EQ(failed.Error().Value(), 1);
  EXPECT_THROW(failed.ValueOrThrow(), orva_test::TestException);
}

TEST(Result, GivesValueOrErrorAndItsFallbacks) {
  Result<std::string> value{std::string{"text"}};
  auto const error = Result<std::string>::FromError(TestErrc::kWorn);
  EXPECT_EQ(value.Value(), "text");
  EXPECT_EQ(value->size(), 4U);
  EXPECT_EQ(error.ValueOr("fallback"), "fallback");
  EXPECT_EQ(error.Error(), Error_code(TestErrc::kWorn));
  // The result holds a value, so the fallback comes back, and kBroken is 1.
  EXPECT_EQ(value.ErrorOr(Error_code{TestErrc::kBroken}).Value(), 1);
  EXPECT_EQ(value.ValueOrThrow(), "text");
  EXPECT_THROW(static_cast<void>(error.ValueOrThrow()), orva_test::TestException);
  EXPECT_EQ(value, std::string{"text"});
  EXPECT_EQ(error, Error_code(TestErrc::kWorn));
}

TEST(Result, HoldsMoveOnlyValuesAndValuesWithoutDefault) {
  auto owner = Result<std::unique_ptr<int>>::FromValue(std::make_unique<int>(3));
  // Value on an rvalue lets the pointer be moved out; a copy of it would not compile.
  std::unique_ptr<int> taken = std::move(owner).Value();
  EXPECT_EQ(*taken, 3);
  Result<NoDefault> r{NoDefault{8}};
  Result<NoDefault> copy = r;
  EXPECT_EQ(copy.Value().value, 8);
}

TEST(Result, ErrorMovedOntoAValueKeepsEveryWordOfTheCode) {
  Result<void> target;
  Result<void> source{Error_code{2, orva_test::test_domain, 77}};
  // The target holds a value and the source an error, so the assignment has to switch alternatives
  // and carry over the value, the domain's address and the support data.
  target = std::move(source);
  ASSERT_EQ(target.variant().index(), 1U);
  EXPECT_EQ(target.Error().Value(), 2);
  EXPECT_EQ(&target.Error().Domain(), &orva_test::test_domain);
  EXPECT_EQ(target.Error().SupportData(), 77);
}

TEST(Result, PlainEnumerationErrorsNeedNoDomain) {
  enum class Plain { kLost = 4 };
  Result<int, Plain> const r = Result<int, Plain>::FromError(Plain::kLost);
  EXPECT_EQ(r.Error(), Plain::kLost);
  EXPECT_EQ(r.ValueOr(5), 5);
}

// Refuses to be made from a negative number.
struct Checked {
  explicit Checked(int v) : value{v} {
    if (v < 0) throw std::invalid_argument{"negative"};
  }
  int value;
};
// An error type whose constructor may throw.
struct Picky_error {
  explicit Picky_error(int v) : code{v} {
    if (v < 0) throw std::invalid_argument{"negative"};
  }
  int code;
  friend bool operator==(Picky_error a, Picky_error b) { return a.code == b.code; }
};

// With one type for both, a bare value is the value; the named factory makes the error.
TEST(Result, ValueAndErrorOfOneType) {
  using Same = Result<int, int>;
  static_assert(std::is_convertible_v<int, Same>);
  Same const value = 4;
  Same const error = Same::FromError(4);
  EXPECT_TRUE(value.HasValue());
  EXPECT_EQ(value.Value(), 4);
  EXPECT_FALSE(error.HasValue());
  EXPECT_EQ(error.Error(), 4);
  EXPECT_TRUE(value == 4);
  // A bare 4 stands for a value, so an error that holds 4 is not equal to it.
  EXPECT_FALSE(error == 4);
  EXPECT_NE(value, error);
  EXPECT_EQ(error, Same::FromError(4));
  EXPECT_EQ(error.ErrorOr(0), 4);
  EXPECT_EQ(value.ValueOr(0), 4);
}

TEST(Result, AnEmplaceThatThrowsLeavesTheResultAsItWas) {
  Result<Checked, Picky_error> r{Checked{1}};
  // The constructor throws on -1. The old value 1 has to survive, so it cannot be destroyed before
  // the new one is known to exist.
  EXPECT_THROW(r.EmplaceValue(-1), std::invalid_argument);
  ASSERT_TRUE(r.HasValue());
  EXPECT_EQ(r.Value().value, 1);
  EXPECT_THROW(r.EmplaceError(-1), std::invalid_argument);
  EXPECT_EQ(r.Value().value, 1);

  r.EmplaceError(7);
  // The same guarantee from the other side: the error 7 stays when making a value throws.
  EXPECT_THROW(r.EmplaceValue(-1), std::invalid_argument);
  ASSERT_FALSE(r.HasValue());
  EXPECT_EQ(r.Error().code, 7);
  r.EmplaceValue(2);
  EXPECT_EQ(r.Value().value, 2);

  Result<void, Picky_error> done;
  // With void there is no value to keep, only the success state.
  EXPECT_THROW(done.EmplaceError(-1), std::invalid_argument);
  EXPECT_TRUE(done.HasValue());
}

using ResultDeathTest = ::testing::Test;
TEST(ResultDeathTest, ValueOfAnErrorStopsTheProcessNamingTheCondition) {
  auto const error = Result<int>::FromError(TestErrc::kBroken);
  // The expected text is a regular expression, hence the escaped parentheses. The statement runs
  // in a child process, so the test itself goes on.
  EXPECT_DEATH(static_cast<void>(error.Value()), "precondition failed: storage_.index\\(\\) == 0");
}

}  // namespace
