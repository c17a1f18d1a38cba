#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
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
static_assert(!std::is_copy_constructible_v<Optional<std::unique_ptr<int>>> &&
              !std::is_copy_assignable_v<Optional<std::unique_ptr<int>>>);

TEST(Optional, KeepsThePresenceFlagBeforeTheValue) {
  Optional<std::uint64_t> const present{0x0102030405060708ULL};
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
  EXPECT_LT(a, b);
  a.swap(b);
  EXPECT_EQ(*a, "yyy");
  b.reset();
  EXPECT_EQ(b, std::nullopt);
  Optional<std::unique_ptr<int>> owner{std::make_unique<int>(5)};
  Optional<std::unique_ptr<int>> moved{std::move(owner)};
  EXPECT_EQ(**moved, 5);
}

TEST(Span, IsAPointerThenTheCountInEachForm) {
  std::array<std::uint8_t, 3> bytes{1, 2, 3};
  Span<std::uint8_t, r19_03> const old_form{bytes};
  Span<std::uint8_t const, r20_11> const new_form{old_form};
  EXPECT_EQ(orva_test::read_at<void*>(old_form, 0), bytes.data());
  EXPECT_EQ(orva_test::read_at<std::int64_t>(old_form, 8), 3);
  static_assert(std::is_same_v<decltype(old_form.size()), std::int64_t>);
  static_assert(std::is_same_v<decltype(new_form.size()), std::size_t>);
  EXPECT_EQ(new_form.size(), 3U);
  EXPECT_EQ(new_form.data(), bytes.data());
#if ORVA_TEST_FLAVOUR == 1903
  static_assert(std::is_same_v<Span<int>, Span<int, r19_03>>);
#else
  static_assert(std::is_same_v<Span<int>, Span<int, r20_11>>);
#endif
}

TEST(Span, ViewsContainersAndSubranges) {
  std::vector<int> values{1, 2, 3, 4, 5};
  Span<int> all{values};
  EXPECT_EQ(all.subspan(1, 3).front(), 2);
  EXPECT_EQ(all.subspan(2).size(), 3);
  EXPECT_EQ(all.first(2).back(), 2);
  EXPECT_EQ(all.last(1)[0], 5);
  int sum = 0;
  for (int v : all)
    sum += v;
  EXPECT_EQ(sum, 15);
  all[0] = 9;
  EXPECT_EQ(values[0], 9);
  EXPECT_EQ(ara::core::as_bytes(all).size(), 5 * sizeof(int));
}

TEST(StringView, KeepsTheLengthBeforeThePointer) {
  char const* text = "abc";
  StringView const view{text};
  EXPECT_EQ(orva_test::read_at<std::size_t>(view, 0), 3U);
  EXPECT_EQ(orva_test::read_at<char const*>(view, 8), text);
}

TEST(StringView, SubstrStopsAtTheEndAndThrowsPastIt) {
  StringView const view{"abcdef"};
  EXPECT_EQ(view.substr(6), "");
  EXPECT_EQ(view.substr(4, 100), "ef");
  EXPECT_EQ(view.substr(1, 2), "bc");
  try {
    static_cast<void>(view.substr(7));
    FAIL() << "substr past the end must throw";
  } catch (std::out_of_range const& e) {
    EXPECT_STREQ(e.what(), "Position out of range");
  }
}

TEST(String, AppendsToATakenOverBufferAndSwaps) {
  ara::core::String left;
  ara::core::String joined = std::move(left) + "abc";
  EXPECT_EQ(joined, "abc");
  EXPECT_TRUE(left.empty());  // NOLINT(bugprone-use-after-move): taking it over is the behaviour under test
  ara::core::String other{"xy"};
  ara::core::swap(joined, other);
  EXPECT_EQ(joined, "xy");
  EXPECT_EQ(other, "abc");
  std::string const plain = other;
  StringView const view = other;
  EXPECT_EQ(view, plain);
}

}  // namespace
