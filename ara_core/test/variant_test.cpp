#include "ara/core/variant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "test_support.h"
#include "tovo/core/error_code.h"

namespace {

using ara::core::Monostate;
using ara::core::Variant;

// Counts live instances, so that each test can see that every alternative it made was destroyed.
struct Tracked {
  static inline int alive = 0;
  int value;
  explicit Tracked(int v) : value{v} { ++alive; }
  Tracked(Tracked const& o) : value{o.value} { ++alive; }
  Tracked(Tracked&& o) noexcept : value{o.value} { ++alive; }
  Tracked& operator=(Tracked const&) = default;
  Tracked& operator=(Tracked&&) noexcept = default;
  ~Tracked() { --alive; }
  friend bool operator==(Tracked const& a, Tracked const& b) { return a.value == b.value; }
};

struct ThrowingDestructor {  // a destructor that throws is the case under test
  ~ThrowingDestructor() noexcept(false) { throw std::runtime_error{"from a destructor"}; }
};

class VariantTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(Tracked::alive, 0); }
};

TEST_F(VariantTest, LaysOutASignedIndexThenTheStorage) {
  Variant<Monostate, std::int32_t, double> v{std::in_place_index<1>, 0x12345678};
  EXPECT_EQ(sizeof v, 16U);
  EXPECT_EQ(orva_test::read_at<std::int64_t>(v, 0), 1);
  EXPECT_EQ(orva_test::read_at<std::int32_t>(v, 8), 0x12345678);
  v.destroy_value();
  EXPECT_EQ(orva_test::read_at<std::int64_t>(v, 0), -1);
}

TEST_F(VariantTest, DestroyValueEndsTheAlternativeOnceAndLeavesItValueless) {
  Variant<Tracked, std::string> v{Tracked{3}};
  ASSERT_EQ(Tracked::alive, 1);
  v.destroy_value();
  EXPECT_EQ(Tracked::alive, 0);
  EXPECT_TRUE(v.valueless_by_exception());
  v.destroy_value();
  EXPECT_EQ(v.index(), ara::core::variant_npos);
}

TEST_F(VariantTest, DestroyValueDropsAStandardExceptionFromTheDestructor) {
  Variant<Monostate, ThrowingDestructor> v{std::in_place_index<1>};
  v.destroy_value();
  EXPECT_TRUE(v.valueless_by_exception());
}

TEST_F(VariantTest, MoveAssignmentFollowsBothSidesState) {
  using V = Variant<Tracked, std::string>;
  {  // valueless onto valueless
    V a{Tracked{1}}, b{Tracked{2}};
    a.destroy_value();
    b.destroy_value();
    a = std::move(b);
    EXPECT_TRUE(a.valueless_by_exception());
  }
  {  // valueless onto a value: the target's value is destroyed
    V a{Tracked{1}}, b{std::string{"x"}};
    b.destroy_value();
    a = std::move(b);
    EXPECT_TRUE(a.valueless_by_exception());
    EXPECT_EQ(Tracked::alive, 0);
  }
  {  // same alternative: assigned in place
    V a{Tracked{1}}, b{Tracked{2}};
    a = std::move(b);
    EXPECT_EQ(ara::core::get<0>(a).value, 2);
  }
  {  // other alternative: destroyed, then constructed
    V a{Tracked{1}}, b{std::string{"text"}};
    a = std::move(b);
    EXPECT_EQ(Tracked::alive, 0);
    EXPECT_EQ(ara::core::get<std::string>(a), "text");
  }
  {  // a value onto a valueless target
    V a{Tracked{1}}, b{Tracked{5}};
    a.destroy_value();
    a = std::move(b);
    EXPECT_EQ(ara::core::get<Tracked>(a).value, 5);
  }
}

TEST_F(VariantTest, CopiesComparesAndHoldsMoveOnlyValues) {
  Variant<Tracked, std::string> a{Tracked{7}};
  Variant<Tracked, std::string> b{a};
  EXPECT_EQ(Tracked::alive, 2);
  EXPECT_EQ(a, b);
  b = std::string{"seven"};
  EXPECT_NE(a, b);
  a = b;
  EXPECT_EQ(a, b);

  Variant<std::unique_ptr<int>, int> owner{std::make_unique<int>(4)};
  Variant<std::unique_ptr<int>, int> moved{std::move(owner)};
  EXPECT_EQ(*ara::core::get<0>(moved), 4);
}

// A value converts to the one alternative that takes it implicitly and without narrowing.
static_assert(!std::is_constructible_v<Variant<int, std::string>, double>);
static_assert(!std::is_assignable_v<Variant<int, std::string>&, double>);
static_assert(!std::is_convertible_v<std::size_t, Variant<std::vector<int>, std::string>>);
// Assignable as far as its alternatives are.
struct Fixed {
  int const value;
};
static_assert(std::is_copy_constructible_v<Variant<Fixed, int>> && !std::is_copy_assignable_v<Variant<Fixed, int>>);

TEST_F(VariantTest, ConvertsValuesAsTheStandardVariantDoes) {
  Variant<long, std::string> v{3};
  EXPECT_EQ(ara::core::get<long>(v), 3);
  v = "text";
  EXPECT_EQ(ara::core::get<std::string>(v), "text");
  // Empty braces make the first alternative's value, whether the alternatives copy or not.
  Variant<std::unique_ptr<int>, int> owner{5};
  owner = {};
  EXPECT_EQ(owner.index(), 0U);
  EXPECT_EQ(ara::core::get<0>(owner), nullptr);
}

struct Equal_as_int {
  int value;
  int operator==(Equal_as_int const& other) const { return value == other.value ? 1 : 0; }
};

// Overload resolution picks among the alternatives (a short promotes to int rather than
// convert to long); lists make alternatives in place; an == that gives an int compares.
TEST_F(VariantTest, ChoosesAndMakesAlternativesAsTheStandardVariantDoes) {
  EXPECT_EQ((Variant<int, long>{short{1}}.index()), (std::variant<int, long>{short{1}}.index()));
  EXPECT_EQ((Variant<long, int>{short{1}}.index()), 1U);
  EXPECT_EQ((Variant<std::string, char const*>{"text"}.index()), 1U);
  EXPECT_EQ((Variant<int, double>{1.5F}.index()), 1U);
  Variant<long, int> assigned{0L};
  assigned = short{2};
  EXPECT_EQ(assigned.index(), 1U);

  Variant<std::vector<int>, int> by_index{std::in_place_index<0>, {1, 2}};
  EXPECT_EQ(ara::core::get<0>(by_index), (std::vector<int>{1, 2}));
  by_index.emplace<0>({3});
  EXPECT_EQ(ara::core::get<0>(by_index), std::vector<int>{3});
  Variant<int, std::vector<int>> by_type{std::in_place_type<std::vector<int>>, {4, 5, 6}, std::allocator<int>{}};
  EXPECT_EQ(ara::core::get<1>(by_type).size(), 3U);
  by_type.emplace<std::vector<int>>({7});
  EXPECT_EQ(ara::core::get<1>(by_type), std::vector<int>{7});

  Variant<Equal_as_int, int> const one{Equal_as_int{1}};
  EXPECT_TRUE(one == (Variant<Equal_as_int, int>{Equal_as_int{1}}));
  EXPECT_TRUE(one != (Variant<Equal_as_int, int>{Equal_as_int{2}}));
}

// Made from an int, implicitly, and refuses a negative one; its move never throws.
struct Parsed {
  Parsed(int v) : value{v} {  // NOLINT(google-explicit-constructor): converted to by assignment
    if (v < 0) throw std::invalid_argument{"negative"};
  }
  Parsed(Parsed&&) noexcept = default;
  Parsed& operator=(Parsed&&) noexcept = default;
  int value;
};
// The same, but its move may throw: only then may a failed assignment lose the old value.
struct ParsedMayThrowOnMove : Parsed {
  ParsedMayThrowOnMove(int v) : Parsed{v} {}  // NOLINT(google-explicit-constructor)
  ParsedMayThrowOnMove(ParsedMayThrowOnMove&& o) noexcept(false) : Parsed{std::move(o)} {}
  ParsedMayThrowOnMove& operator=(ParsedMayThrowOnMove&&) noexcept(false) = default;
};

/// What a converting assignment of -1 to a variant holding "precious" leaves after the
/// constructor threw: the held text, or nothing.
template <class V>
std::string after_failed_assignment() {
  V v{"precious"};
  EXPECT_THROW(v = -1, std::invalid_argument);
  if (v.valueless_by_exception()) return "valueless";
  return v.index() == 0 ? ara::core::get<0>(v) : "another alternative";
}

// As in std::variant: the new value is built first unless moving it in might throw.
TEST_F(VariantTest, AFailedConvertingAssignmentKeepsTheValueWhenTheMoveCannotThrow) {
  EXPECT_EQ((after_failed_assignment<Variant<std::string, Parsed>>()), "precious");
  EXPECT_EQ((after_failed_assignment<Variant<std::string, ParsedMayThrowOnMove>>()), "valueless");
  // An emplace destroys first, as std::variant's does.
  Variant<std::string, Parsed> v{"precious"};
  EXPECT_THROW(v.emplace<1>(-1), std::invalid_argument);
  EXPECT_TRUE(v.valueless_by_exception());
  v = 4;
  EXPECT_EQ(ara::core::get<Parsed>(v).value, 4);
}

TEST_F(VariantTest, WrongOrMissingAlternativeThrowsBadVariantAccess) {
  Variant<int, std::string> v{42};
  EXPECT_THROW(static_cast<void>(ara::core::get<std::string>(v)), ara::core::bad_variant_access);
  EXPECT_EQ(ara::core::get_if<1>(&v), nullptr);
  EXPECT_EQ(ara::core::visit([](auto const& x) { return sizeof x; }, v), sizeof(int));
  v.destroy_value();
  try {
    ara::core::visit([](auto const&) {}, v);
    FAIL() << "visiting a valueless variant must throw";
  } catch (ara::core::bad_variant_access const& e) {
    EXPECT_STREQ(e.what(), "bad_variant_access");
  }
}

}  // namespace
