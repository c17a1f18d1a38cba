/*
 * Checks that one mock receives close calls made in another library by both routes; distinct
 * descriptors and results (77 gives 5, 78 gives 6) tell them apart.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tovo/testutils/mock/unistd.h"

extern "C" int close_through_osal(int fd);
extern "C" int close_through_libc(int fd);

TEST(InstalledInterposers, MockSeesLibcCallsOfOtherLibraries) {
  tovo::testutils::mock::Unistd unistd(false);
  EXPECT_CALL(unistd, close(77)).WillOnce(testing::Return(5));
  EXPECT_CALL(unistd, close(78)).WillOnce(testing::Return(6));
  EXPECT_EQ(close_through_libc(77), 5);
  EXPECT_EQ(close_through_osal(78), 6);
}
