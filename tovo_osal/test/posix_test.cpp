#include "tovo/osal/posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

namespace posix = tovo::osal::posix;

TEST(Posix, FailuresLeaveTheCallsOwnErrno) {
  errno = 0;
  EXPECT_EQ(posix::unlink("/nonexistent/orva-test-file"), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(posix::close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  struct ::stat info {};
  EXPECT_EQ(posix::stat("/nonexistent", &info), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Posix, GetenvGivesNullForAnUnsetName) {
  EXPECT_EQ(posix::getenv("ORVA_TEST_CERTAINLY_UNSET_VARIABLE"), nullptr);
  ::setenv("ORVA_TEST_SET_VARIABLE", "value", 1);
  EXPECT_STREQ(posix::getenv("ORVA_TEST_SET_VARIABLE"), "value");
}

TEST(Posix, CallsReachTheSystem) {
  int fds[2];
  ASSERT_EQ(posix::pipe(fds), 0);
  EXPECT_EQ(posix::write(fds[1], "abc", 3), 3);
  char buffer[4] = {};
  EXPECT_EQ(posix::read(fds[0], buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(posix::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_NE(posix::fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(posix::read(fds[0], buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(posix::close(fds[0]), 0);
  EXPECT_EQ(posix::close(fds[1]), 0);

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(posix::send(pair[0], "x", 1, MSG_NOSIGNAL), 1);
  pollfd wait{pair[1], POLLIN, 0};
  EXPECT_EQ(posix::poll(&wait, 1, 10000), 1);
  EXPECT_EQ(posix::recv(pair[1], buffer, 1, 0), 1);
  ::close(pair[0]);
  EXPECT_EQ(posix::send(pair[1], "y", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(pair[1]);
}

}  // namespace
