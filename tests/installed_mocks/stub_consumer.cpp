/*
 * Checks that a close call made inside another library reaches the mock, whose result 5 comes
 * back.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tovo/osal/mock/unistd.h"

extern "C" int close_through_osal(int fd);

TEST(InstalledStub, MockSeesCallsMadeInsideAnotherLibrary) {
  tovo::osal::mock::Unistd unistd(false);
  EXPECT_CALL(unistd, close(77)).WillOnce(testing::Return(5));
  EXPECT_EQ(close_through_osal(77), 5);
}
