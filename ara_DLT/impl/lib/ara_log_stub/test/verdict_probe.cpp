// A googletest program that leaves an expectation of the logging mock unmet in a test that
// does not clear it: the run must fail.
#include <gtest/gtest.h>

#include "mock/dlt.h"

namespace {
TEST(Probe, LeavesAnExpectationUnmet) {
  EXPECT_CALL(mock::Dlt::Instance(), newMessage(tovo::core::BasicString<char>{"never logged"}, ::testing::_));
}
}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
