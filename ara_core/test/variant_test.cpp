#include "ara/core/variant.h"
#include <gtest/gtest.h>
TEST(Variant, Placeholder) {
  ara::core::Variant<int, double> v{1};
  EXPECT_EQ(v.index(), 0u);
}
