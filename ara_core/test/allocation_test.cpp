// The vocabulary types never allocate: every allocation of this program is counted.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "ara/core/optional.h"
#include "ara/core/result.h"
#include "ara/core/span.h"
#include "ara/core/string_view.h"
#include "test_domain.h"

namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc{};
}
// Not inlined: GCC would pair the free with the `new` of the caller and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

TEST(VocabularyTypes, NeverAllocate) {
  int values[4] = {1, 2, 3, 4};
  long const before = allocations.load();
  {
    ara::core::Result<int> value{5};
    auto error = ara::core::Result<int>::FromError(orva_test::TestErrc::kBroken);
    value = error;
    ara::core::Result<void> done;
    done = ara::core::Result<void>::FromError(orva_test::TestErrc::kWorn);
    ara::core::Variant<int, double, ara::core::Monostate> variant{2.5};
    variant = ara::core::Monostate{};
    ara::core::Optional<double> optional{1.0};
    ara::core::Optional<double> copy = optional;
    copy.reset();
    ara::core::Span<int> span{values};
    auto part = span.subspan(1, 2);
    ara::core::StringView view{"some text"};
    auto word = view.substr(5);
    EXPECT_EQ(part.size() + word.size(), 6U);
    EXPECT_FALSE(value.HasValue() || done.HasValue() || copy.has_value());
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

}  // namespace
