#include <gtest/gtest.h>

#include <cstring>
#include <new>

#include "ara/core/initialization.h"
#include "tovo/core/initialization.h"

namespace {

using Result = tovo::core::Result<void>;

// Builds the result of `call` over storage filled with 0xAA, so that zeroed storage is the
// callee's doing, and tells whether it holds the value with every byte after the index 0.
template <class Call>
bool is_value_with_zeroed_error(Call call) {
  alignas(Result) unsigned char buffer[sizeof(Result)];
  std::memset(buffer, 0xAA, sizeof buffer);
  auto* result = new (buffer) Result(call());
  bool const value = result->HasValue();
  result->~Result();
  unsigned char const zeros[sizeof(Result) - 8] = {};
  return value && std::memcmp(buffer + 8, zeros, sizeof zeros) == 0;
}

TEST(Initialization, AlwaysSucceedsWithTheErrorStorageZeroed) {
  EXPECT_TRUE(is_value_with_zeroed_error(tovo::core::initialize));
  EXPECT_TRUE(is_value_with_zeroed_error(tovo::core::deinitialize));
  EXPECT_TRUE(is_value_with_zeroed_error(ara::core::Initialize));
  EXPECT_TRUE(is_value_with_zeroed_error(ara::core::Deinitialize));
}

}  // namespace
