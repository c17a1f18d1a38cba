// A user's unit test, built on the googletest copy that Orva installs.
#include <gtest/gtest.h>

#include "ara/core/instance_specifier.h"

TEST(Consumer, RejectsAnEmptySpecifier) {
  auto const result = ara::core::InstanceSpecifier::Create("");
  ASSERT_FALSE(result.HasValue());
  EXPECT_EQ(result.Error().Value(), 138);
}
