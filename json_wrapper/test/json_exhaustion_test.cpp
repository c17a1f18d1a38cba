// Memory exhaustion while making a first or end iterator ends the process, and a lookup
// that fails for want of memory leaves the value as it was; every allocation of this
// program goes through a new that can be told to fail.
#include <atomic>
#include <cstdlib>
#include <limits>
#include <new>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tovo/kiv/configuration/json_wrapper.h"

namespace {
std::atomic<bool> exhausted{false};
/// Allocations larger than this fail too.
std::atomic<std::size_t> largest_allocation{std::numeric_limits<std::size_t>::max()};
/// When not negative, the number of allocations that may still succeed.
std::atomic<long> allocations_left{-1};

bool may_allocate(std::size_t size) {
  if (exhausted.load() || size > largest_allocation.load()) return false;
  long left = allocations_left.load();
  while (left >= 0) {
    if (left == 0) return false;
    if (allocations_left.compare_exchange_weak(left, left - 1)) return true;
  }
  return true;
}
}  // namespace

// Hidden from the static analyzer: its model of this malloc cannot follow the shared
// matchers of googletest's death tests and reports them as leaks.
#if !defined(__clang_analyzer__)
void* operator new(std::size_t size) {
  if (may_allocate(size)) {
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  }
  throw std::bad_alloc{};
}
// Not inlined: GCC would pair the free with the `new` of the caller and warn of a mismatch.
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

namespace {
namespace cfg = tovo::kiv::configuration;

TEST(JsonExhaustionDeathTest, MakingAFirstOrEndIteratorWithoutMemoryEndsTheProcess) {
  std::string const text = "[1]";
  auto document = cfg::parse(text.cbegin(), text.cend());
  auto node = document->get();
  auto const& frozen = *document;
  auto read_only = frozen.get();
  EXPECT_DEATH((exhausted = true, node->begin()), "");
  EXPECT_DEATH((exhausted = true, node->end()), "");
  EXPECT_DEATH((exhausted = true, node->cbegin()), "");
  EXPECT_DEATH((exhausted = true, read_only->cend()), "");
  EXPECT_DEATH((exhausted = true, read_only->begin()), "");
}
TEST(JsonExhaustion, AnArrayTooLargeForMemoryLeavesTheValueAsItWas) {
  using cfg::Json_path;
  auto const lookups = {
      +[](cfg::Json_node_intf& node) { static_cast<void>(node.get_value(std::size_t{1000})); },
      +[](cfg::Json_node_intf& node) { static_cast<void>(node.get_value(Json_path{"/1000"})); },
      +[](cfg::Json_node_intf& node) { static_cast<void>(node.get_value(Json_path{"/0/b/1000"})); },
  };
  for (std::string const before : {"null", "[null]"}) {
    for (auto lookup : lookups) {
      auto document = cfg::parse(before.cbegin(), before.cend());
      auto node = document->get();
      largest_allocation = 4096;
      EXPECT_THROW(lookup(*node), std::bad_alloc) << before;
      largest_allocation = std::numeric_limits<std::size_t>::max();
      EXPECT_EQ(node->dump(-1, ' ', false), before);
    }
  }
  for (long const budget : {0L, 1L}) {
    auto document = cfg::construct();
    auto node = document->get();
    allocations_left = budget;
    EXPECT_THROW(static_cast<void>(node->get_value(std::string{"a"})), std::bad_alloc) << budget;
    allocations_left = -1;
    EXPECT_EQ(node->dump(-1, ' ', false), "null") << budget;
  }
}

// The library's own destructor takes memory for a container's contents: without it, a
// failed parse, a replaced value or a document going would end the process.
TEST(JsonExhaustion, ParsesFailAndValuesGoWithoutMemory) {
  std::string text = "[[1]";
  for (int i = 1; i < 100; ++i)
    text += ",[1]";
  text += "]";
  for (long const budget : {5L, 50L}) {
    allocations_left = budget;
    EXPECT_THROW(static_cast<void>(cfg::parse(text.cbegin(), text.cend())), std::bad_alloc) << budget;
    allocations_left = -1;
    std::istringstream in{text};
    allocations_left = budget;
    EXPECT_THROW(static_cast<void>(cfg::parse(in)), std::bad_alloc) << budget;
    allocations_left = -1;
  }
  auto document = cfg::parse(text.cbegin(), text.cend());
  auto node = document->get();
  exhausted = true;
  EXPECT_THROW(static_cast<void>(node->set_value(7)), std::bad_alloc);
  exhausted = false;
  EXPECT_EQ(node->dump(-1, ' ', false), "7");
  ASSERT_EQ(node->set_json(std::istringstream{text} >> std::ws).good(), true);
  exhausted = true;
  node.reset();
  document.reset();
  exhausted = false;

  // Of two members of one name, the first goes without memory too.
  std::string const twice = R"({"a":[[1],[2]],"a":{"b":[3]}})";
  for (long budget = 0;; ++budget) {
    allocations_left = budget;
    try {
      auto parsed = cfg::parse(twice.cbegin(), twice.cend());
      allocations_left = -1;
      EXPECT_EQ(parsed->get()->dump(-1, ' ', false), R"({"a":{"b":[3]}})");
      break;
    } catch (std::bad_alloc const&) {
      allocations_left = -1;
    }
  }

  auto array_document = cfg::parse(text.cbegin(), text.cend());
  std::string const members = R"({"a":[[1]],"b":[[2]],"c":[[3]]})";
  auto members_document = cfg::parse(members.cbegin(), members.cend());
  auto elements = array_document->get();
  auto named = members_document->get();
  auto first = named->begin();
  exhausted = true;
  elements->erase(std::size_t{0});
  EXPECT_EQ(named->erase(std::string{"b"}), 1U);
  EXPECT_THROW(static_cast<void>(named->erase(*first)), std::bad_alloc);  // for the next position
  exhausted = false;
  EXPECT_EQ(elements->size(), 99U);
  EXPECT_EQ(named->dump(-1, ' ', false), R"({"c":[[3]]})");
}
}  // namespace

namespace {
// The replaced document goes without memory in every assignment of a document.
TEST(JsonExhaustion, AssignedDocumentsLetTheOldValueGoWithoutMemory) {
  std::string const text = R"({"a":[1,2,[3]],"b":{"c":"d"}})";
  cfg::Json scalar{nlohmann::json(7)};
  cfg::Json moved{nlohmann::json::parse(text)};
  cfg::Json copied{nlohmann::json::parse(text)};
  cfg::Json source{nlohmann::json::parse(text)};
  exhausted = true;
  moved = std::move(source);
  copied = scalar;
  exhausted = false;
  EXPECT_EQ(moved.get()->dump(-1, ' ', false), text);
  EXPECT_EQ(copied.get()->dump(-1, ' ', false), "7");
  // A copy that runs out of memory part of the way leaves the target as it was.
  long budget = 0;
  for (bool failed = true; failed; ++budget) {
    allocations_left = budget;
    try {
      copied = moved;
      failed = false;
    } catch (std::bad_alloc const&) {
      allocations_left = -1;
      EXPECT_EQ(copied.get()->dump(-1, ' ', false), "7") << budget;
    }
    allocations_left = -1;
  }
  EXPECT_GT(budget, 5);
  EXPECT_EQ(copied.get()->dump(-1, ' ', false), text);
}
}  // namespace
