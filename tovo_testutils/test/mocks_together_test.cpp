// libtovo_osal_stub and libtovo_testutils in one process keep their hooks apart.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tovo/osal/mock/socket.h"
#include "tovo/osal/mock/unistd.h"
#include "tovo/osal/posix.h"
#include "tovo/testutils/mock/socket.h"
#include "tovo/testutils/mock/unistd.h"

namespace {

using testing::_;
using testing::Return;

TEST(MocksTogether, ObjectsOfTheSameNameLiveSideBySide) {
  tovo::osal::mock::Socket osal(false);
  tovo::testutils::mock::Socket libc(false);
  // Different results tell the two mocks apart: 101 can only come from the interposed libc call,
  // 202 only from the forwarder's own mock.
  EXPECT_CALL(libc, socket(_, _, _)).WillOnce(Return(101));
  EXPECT_CALL(osal, socket(_, _, _)).WillOnce(Return(202));
  EXPECT_EQ(socket(AF_UNIX, SOCK_STREAM, 0), 101);
  EXPECT_EQ(tovo::osal::posix::socket(AF_UNIX, SOCK_STREAM, 0), 202);
}

TEST(MocksTogether, RealPathOfTheForwardersPassesThroughTheInterposers) {
  tovo::testutils::mock::Unistd libc(false);
  // No osal mock exists yet, so the forwarder makes its real call to close, and that lands in the
  // interposer.
  EXPECT_CALL(libc, close(77)).WillOnce(Return(5));
  EXPECT_EQ(tovo::osal::posix::close(77), 5);
  // Now the call takes one step more: osal mock, its real default, then the interposed close that
  // returns 6.
  tovo::osal::mock::Unistd osal(true);  // real defaults: still through the interposer
  EXPECT_CALL(libc, close(78)).WillOnce(Return(6));
  EXPECT_EQ(tovo::osal::posix::close(78), 6);
}

}  // namespace
