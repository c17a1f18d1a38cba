/*
 * Checks Optional, Span, StringView and String against the behaviour of their standard
 * counterparts and against fixed memory layouts. Compile-time assertions cover which copies,
 * assignments and conversions exist; the tests cover values, comparisons, hashes and failures.
 * Layouts are read byte by byte through read_at. Span is tested in two forms, r19_03 with a signed
 * count and r20_11 with an unsigned one, including conversions between them that have to stop the
 * process.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ara/core/optional.h"
#include "ara/core/span.h"
#include "ara/core/string.h"
#include "ara/core/string_view.h"
#include "test_support.h"

namespace {

using ara::core::Optional;
using ara::core::Span;
using ara::core::StringView;
using tovo::core::span_extent::r19_03;
using tovo::core::span_extent::r20_11;

static_assert(std::is_copy_constructible_v<Optional<std::string>> && std::is_copy_assignable_v<Optional<std::string>>);
// An optional of a move-only value has to report that it cannot be copied, rather than fail once a
// copy is tried.
static_assert(!std::is_copy_constructible_v<Optional<std::unique_ptr<int>>> &&
              !std::is_copy_assignable_v<Optional<std::unique_ptr<int>>>);

// Copyable, but not assignable: its member is const.
struct Fixed {
  int const value;
};
static_assert(std::is_copy_constructible_v<Optional<Fixed>> && !std::is_copy_assignable_v<Optional<Fixed>> &&
              !std::is_move_assignable_v<Optional<Fixed>>);
// A vector is made from a count only on request, so an optional of one is too.
static_assert(std::is_constructible_v<Optional<std::vector<int>>, std::size_t> &&
              !std::is_convertible_v<std::size_t, Optional<std::vector<int>>>);
static_assert(std::is_convertible_v<char const*, Optional<std::string>>);
// Assigning a value to a full optional would assign to the held Fixed, which its const member
// forbids.
static_assert(!std::is_assignable_v<Optional<Fixed>&, Fixed>);

enum class Colour { red, green };

// Takes T by value and copies it into the optional twice, so it suits copyable types only.
template <class T>
void expect_empty_braces_to_empty(T value) {
  Optional<T> o{value};
  // Braces could also mean T{}. For an int that reading would store 0 and leave the optional full,
  // so the empty optional has to win the overload choice.
  o = {};
  EXPECT_FALSE(o.has_value()) << typeid(T).name();
  o = value;
  EXPECT_TRUE(o.has_value()) << typeid(T).name();
}

TEST(Optional, EmptyBracesEmptyItForEveryKindOfValue) {
  static int target = 0;
  expect_empty_braces_to_empty(5);
  // A held 0 equals int{}, so only the presence flag tells it from an emptied optional.
  expect_empty_braces_to_empty(0);
  expect_empty_braces_to_empty(true);
  expect_empty_braces_to_empty(2.5);
  expect_empty_braces_to_empty(std::uint64_t{7});
  expect_empty_braces_to_empty(Colour::green);
  expect_empty_braces_to_empty(&target);
  expect_empty_braces_to_empty(std::string{"x"});
  // Checked apart from the helper, which would have to copy the pointer.
  Optional<std::unique_ptr<int>> owner{std::make_unique<int>(1)};
  owner = {};
  EXPECT_FALSE(owner.has_value());
  // A value of T's own type is still stored.
  Optional<int> zero;
  zero = 0;
  ASSERT_TRUE(zero.has_value());
  EXPECT_EQ(*zero, 0);
}

TEST(Optional, ComparesWithValuesAndNulloptOnEitherSide) {
  Optional<int> const none;
  Optional<int> const two{2};
  auto const nullopt = std::nullopt;
  // Against std::nullopt: an empty optional equals it, every value orders after it.
  EXPECT_TRUE(none == nullopt && nullopt == none && !(none != nullopt) && !(nullopt != none));
  EXPECT_TRUE(two != nullopt && nullopt != two && !(two == nullopt) && !(nullopt == two));
  // Strict order against nullopt: a value is greater, and nothing is smaller than nullopt.
  EXPECT_TRUE(nullopt < two && !(two < nullopt) && two > nullopt && !(nullopt > two));
  EXPECT_TRUE(nullopt <= none && none <= nullopt && nullopt >= none && none >= nullopt);
  EXPECT_TRUE(!(two <= nullopt) && !(nullopt >= two) && !(none < nullopt) && !(nullopt > none));
  // Against a value: an empty optional is smaller than any value and equal to none.
  EXPECT_TRUE(two == 2 && 2 == two && two != 3 && 3 != two && none != 2 && 2 != none);
  // Spelled out next to != so that an empty optional cannot be both equal and unequal to 2.
  EXPECT_TRUE(!(none == 2) && !(2 == none));
  EXPECT_TRUE(two < 3 && 1 < two && none < 2 && !(2 < none) && !(two < 2) && !(2 < two));
  EXPECT_TRUE(two <= 2 && 2 <= two && none <= 2 && !(2 <= none) && !(two <= 1) && !(3 <= two));
  EXPECT_TRUE(two > 1 && 3 > two && 2 > none && !(none > 2) && !(two > 2));
  EXPECT_TRUE(two >= 2 && 2 >= two && 2 >= none && !(none >= 2) && !(two >= 3));
  // Each operator is the values' own, as a NaN shows.
  Optional<double> const nan{std::nan("")};
  // Both sides are full, so the doubles decide. Were <= built as the negation of >, this would be
  // true, because every ordered comparison with a NaN is false.
  EXPECT_FALSE(nan <= nan);
  EXPECT_FALSE(nan >= 1.0);
  EXPECT_FALSE(1.0 <= nan);
  EXPECT_TRUE(nan != nan);
  // The value is compared directly with a value of another type.
  EXPECT_TRUE(Optional<std::string>{"b"} > std::string_view{"a"});
}

struct Unhashed {};
// std::hash of the optional is disabled, not just broken when called, if the element has no hash.
static_assert(!std::is_default_constructible_v<std::hash<Optional<Unhashed>>>);

TEST(Hash, OfTextsAndOptionalsAgreesWithTheStandardTypes) {
  ara::core::String const text{"abc"};
  StringView const view{text};
  // One expected number serves the string, the view and the full optional, so a key hashes alike
  // in whichever of these types it is held.
  std::size_t const expected = std::hash<std::string_view>{}("abc");
  EXPECT_EQ(std::hash<ara::core::String>{}(text), expected);
  EXPECT_EQ(std::hash<StringView>{}(view), expected);
  EXPECT_EQ(std::hash<Optional<ara::core::String>>{}(Optional<ara::core::String>{text}), expected);
  // Only asks that empty optionals agree with each other; the number itself is left open.
  EXPECT_EQ(std::hash<Optional<int>>{}(Optional<int>{}), std::hash<Optional<int>>{}(Optional<int>{}));
  // "a" is given twice, so hash and equality together have to reduce three texts to two.
  std::unordered_set<ara::core::String> const names{"a", "b", "a"};
  EXPECT_EQ(names.size(), 2U);
  std::unordered_map<StringView, int> const by_view{{"a", 1}, {"b", 2}};
  EXPECT_EQ(by_view.at("b"), 2);
  std::unordered_map<Optional<int>, char> const by_optional{{std::nullopt, 'n'}, {1, 'o'}};
  // Empty is a key of its own, found again through a separately made empty optional.
  EXPECT_EQ(by_optional.at(Optional<int>{}), 'n');
  EXPECT_EQ(by_optional.at(1), 'o');
}

TEST(Optional, HoldsAConstValue) {
  Optional<int const> none;
  Optional<int const> three{3};
  Optional<int const> const copy{three};
  EXPECT_FALSE(none.has_value());
  EXPECT_EQ(*copy, 3);
  EXPECT_TRUE(three == 3 && copy == three && none < three);
  // The const on the element makes no difference to the hash.
  EXPECT_EQ(std::hash<Optional<int const>>{}(three), std::hash<int>{}(3));
  three.reset();
  EXPECT_FALSE(three.has_value());
  // A const value cannot be assigned over, so emplace has to construct a new one in the storage.
  three.emplace(4);
  EXPECT_EQ(three.value(), 4);
  Optional<std::string const> const text{"abc"};
  EXPECT_EQ(*text, "abc");
}

TEST(Optional, KeepsThePresenceFlagBeforeTheValue) {
  Optional<std::uint64_t> const present{0x0102030405060708ULL};
  // One byte of flag, seven of padding, then the eight-byte value at offset 8.
  EXPECT_EQ(sizeof present, 16U);
  EXPECT_TRUE(orva_test::read_at<bool>(present, 0));
  EXPECT_EQ(orva_test::read_at<std::uint64_t>(present, 8), 0x0102030405060708ULL);
  EXPECT_FALSE(orva_test::read_at<bool>(Optional<std::uint64_t>{}, 0));
}

TEST(Optional, BehavesAsTheStandardOptional) {
  Optional<std::string> a;
  EXPECT_FALSE(a);
  EXPECT_EQ(a.value_or("none"), "none");
  EXPECT_THROW(static_cast<void>(a.value()), std::bad_optional_access);
  a = "x";
  Optional<std::string> b = a;
  EXPECT_EQ(b, a);
  EXPECT_EQ(*b, "x");
  b.emplace(3, 'y');
  EXPECT_NE(b, a);
  // "x" orders before "yyy", the three characters that emplace(3, 'y') made.
  EXPECT_LT(a, b);
  a.swap(b);
  EXPECT_EQ(*a, "yyy");
  b.reset();
  EXPECT_EQ(b, std::nullopt);
  Optional<std::unique_ptr<int>> owner{std::make_unique<int>(5)};
  Optional<std::unique_ptr<int>> moved{std::move(owner)};
  EXPECT_EQ(**moved, 5);
}

TEST(Optional, MakesItsValueFromAListAndCopiesTrivialValuesAsBytes) {
  Optional<std::vector<int>> list{std::in_place, {1, 2, 3}};
  EXPECT_EQ(*list, (std::vector<int>{1, 2, 3}));
  list.emplace({4, 5});
  EXPECT_EQ(*list, (std::vector<int>{4, 5}));
  // The list and the allocator are both passed on to the vector's constructor.
  Optional<std::vector<int>> const with_allocator{std::in_place, {6}, std::allocator<int>{}};
  EXPECT_EQ(*with_allocator, std::vector<int>{6});

  constexpr Optional<int> five{5};
  static_assert(five.has_value());
  Optional<int> copy;
  // Copying raw bytes is allowed only because Optional<int> is trivially copyable; the flag
  // travels along with the value.
  std::memcpy(static_cast<void*>(&copy), &five, sizeof copy);
  EXPECT_EQ(copy, 5);
  Optional<int> assigned{7};
  assigned = copy;
  // Emptying the source afterwards shows that assigned holds its own 5.
  copy = std::nullopt;
  EXPECT_EQ(assigned, 5);
  EXPECT_FALSE(copy);
}

TEST(Optional, ConvertsFromAnOptionalOfAnotherType) {
  Optional<int> const three{3};
  Optional<long> wide = three;
  EXPECT_EQ(*wide, 3L);
  // The source is an empty optional, not a value, so the target has to become empty instead of
  // holding 0.
  wide = Optional<int>{};
  EXPECT_FALSE(wide);
  wide = three;
  EXPECT_EQ(*wide, 3L);
  Optional<std::string> text = Optional<char const*>{"moved"};
  EXPECT_EQ(*text, "moved");
  // Only explicitly where the value itself converts only explicitly.
  Optional<std::vector<int>> const counted{three};
  // The held 3 goes to the vector as a count, which makes three elements rather than one element
  // of value 3.
  EXPECT_EQ(counted->size(), 3U);
  Optional<std::unique_ptr<int>> owner{Optional<std::unique_ptr<int>>{std::make_unique<int>(8)}};
  // Ownership passes from the unique_ptr to the shared_ptr, so the source has to be an rvalue.
  Optional<std::shared_ptr<int>> shared = std::move(owner);
  EXPECT_EQ(**shared, 8);
}

TEST(Span, IsAPointerThenTheCountInEachForm) {
  std::array<std::uint8_t, 3> bytes{1, 2, 3};
  Span<std::uint8_t, r19_03> const old_form{bytes};
  // Converts twice in one step, from the signed form to the unsigned one and from writable to
  // const elements.
  Span<std::uint8_t const, r20_11> const new_form{old_form};
  EXPECT_EQ(orva_test::read_at<void*>(old_form, 0), bytes.data());
  EXPECT_EQ(orva_test::read_at<std::int64_t>(old_form, 8), 3);
  static_assert(std::is_same_v<decltype(old_form.size()), std::int64_t>);
  static_assert(std::is_same_v<decltype(new_form.size()), std::size_t>);
  EXPECT_EQ(new_form.size(), 3U);
  EXPECT_EQ(new_form.data(), bytes.data());
#if ORVA_TEST_FLAVOUR == 1903
  // Without a second argument, Span takes the form of the flavour being built.
  static_assert(std::is_same_v<Span<int>, Span<int, r19_03>>);
#else
  static_assert(std::is_same_v<Span<int>, Span<int, r20_11>>);
#endif
}

TEST(SpanDeathTest, StopsOnACountThatTheOtherFormCannotHold) {
  unsigned char bytes[1]{};
  Span<unsigned char, r19_03> const negative{bytes, -1};
  // A count of -1 would turn into a huge unsigned number, so the conversion checks the sign first.
  // The extra parentheses keep the comma between the template arguments from splitting the macro's
  // arguments.
  EXPECT_DEATH((Span<unsigned char const, r20_11>{negative}), "precondition failed: count >= 0");
  EXPECT_DEATH(static_cast<void>(tovo::core::as_bytes(negative)), "precondition failed: s.size\\(\\) >= 0");
  // 2^63 is one more than the largest signed 64-bit count.
  Span<unsigned char, r20_11> const huge{bytes, std::size_t{1} << 63U};
  EXPECT_DEATH((Span<unsigned char, r19_03>{huge}), "precondition failed: count <=");
  // A byte count beyond what the count's type holds, or beyond the flavour's signed count.
  int* const nowhere = nullptr;
  // With four-byte ints, 2^62 elements make 2^64 bytes, too many for the signed count. The null
  // pointer does no harm, as only the count is used.
  EXPECT_DEATH(static_cast<void>((Span<int, r19_03>{nowhere, std::int64_t{1} << 62U}.size_bytes())),
               "precondition failed: !__builtin_mul_overflow");
  // The same 2^64 is also one more than the unsigned count can hold.
  EXPECT_DEATH(static_cast<void>((Span<int, r20_11>{nowhere, std::size_t{1} << 62U}.size_bytes())),
               "precondition failed: !__builtin_mul_overflow");
  // 2^61 elements of four bytes make 2^63 bytes, which fit the unsigned count but not the signed
  // one.
  Span<int, r20_11> const beyond_signed{nowhere, std::size_t{1} << 61U};
  EXPECT_EQ(beyond_signed.size_bytes(), std::size_t{1} << 63U);
#if ORVA_TEST_FLAVOUR == 1903
  // as_bytes returns the flavour's own form, so here the 2^63 bytes meet a signed count and the
  // process stops.
  EXPECT_DEATH(static_cast<void>(tovo::core::as_bytes(beyond_signed)), "precondition failed: count <=");
#else
  EXPECT_EQ(tovo::core::as_bytes(beyond_signed).size(), std::size_t{1} << 63U);
#endif
  // What both forms hold converts either way.
  Span<unsigned char, r19_03> const one{bytes, 1};
  EXPECT_EQ((Span<unsigned char, r20_11>{one}).size(), 1U);
  EXPECT_EQ((Span<unsigned char, r19_03>{Span<unsigned char, r20_11>{one}}).size(), 1);
}

TEST(Span, ViewsContainersAndSubranges) {
  std::vector<int> values{1, 2, 3, 4, 5};
  Span<int> all{values};
  // Offset 1 and count 3 select 2, 3, 4; an offset of 2 alone runs to the end and leaves 3, 4, 5.
  EXPECT_EQ(all.subspan(1, 3).front(), 2);
  EXPECT_EQ(all.subspan(2).size(), 3);
  EXPECT_EQ(all.first(2).back(), 2);
  EXPECT_EQ(all.last(1)[0], 5);
  int sum = 0;
  for (int v : all)
    sum += v;
  EXPECT_EQ(sum, 15);
  // The span refers to the vector's elements, so the write shows up in values.
  all[0] = 9;
  EXPECT_EQ(values[0], 9);
  EXPECT_EQ(ara::core::as_bytes(all).size(), 5 * sizeof(int));
}

TEST(StringView, KeepsTheLengthBeforeThePointer) {
  char const* text = "abc";
  StringView const view{text};
  // The length, 3, comes first and the pointer at offset 8, the reverse of Span's order.
  EXPECT_EQ(orva_test::read_at<std::size_t>(view, 0), 3U);
  EXPECT_EQ(orva_test::read_at<char const*>(view, 8), text);
}

TEST(StringView, SubstrStopsAtTheEndAndThrowsPastIt) {
  StringView const view{"abcdef"};
  // A position equal to the length is still valid and gives an empty view; 7 is the first that
  // throws.
  EXPECT_EQ(view.substr(6), "");
  // A count past the end is cut to the two characters left.
  EXPECT_EQ(view.substr(4, 100), "ef");
  EXPECT_EQ(view.substr(1, 2), "bc");
  try {
    static_cast<void>(view.substr(7));
    FAIL() << "substr past the end must throw";
  } catch (std::out_of_range const& e) {
    // The exact wording is part of what is pinned, not only the exception type.
    EXPECT_STREQ(e.what(), "Position out of range");
  }
}

TEST(String, AppendsToATakenOverBufferAndSwaps) {
  ara::core::String left;
  // Adding to an rvalue reuses left's contents and leaves left empty, which the check below relies
  // on.
  ara::core::String joined = std::move(left) + "abc";
  EXPECT_EQ(joined, "abc");
  EXPECT_TRUE(left.empty());  // NOLINT(bugprone-use-after-move): taking it over is the behaviour under test
  ara::core::String other{"xy"};
  ara::core::swap(joined, other);
  EXPECT_EQ(joined, "xy");
  EXPECT_EQ(other, "abc");
  std::string const plain = other;
  // The view refers to other's characters, so other has to stay alive and unchanged while it is
  // used.
  StringView const view = other;
  EXPECT_EQ(view, plain);
}

}  // namespace
