/*
 * Checks the interposed socket, connect and poll, first without a mock and then with one. A living
 * mock answers for its calls, a disabled call falls back to libc, and a second mock of the same
 * kind is refused. Exceptions pass through connect but end the process in socket.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "tovo/testutils/mock/socket.h"

namespace {

namespace mock = tovo::testutils::mock;
using testing::_;
using testing::Return;

TEST(SocketInterposers, WithoutMocksSocketIsReal) {
  int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(close(fd), 0);
}

TEST(SocketInterposers, DisabledSocketReachesLibcWhileConnectStaysMocked) {
  {
    mock::Socket sockets(false);
    mock::Socket::disable_socket();
    // Neither libc result of connect is 17, so the value proves that disabling socket left this
    // hook alone.
    EXPECT_CALL(sockets, connect(-5, nullptr, 0)).WillOnce(Return(17));
    int const fd = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(connect(-5, nullptr, 0), 17);
  }
  // The mock is gone, and libc refuses the negative descriptor.
  EXPECT_EQ(connect(-5, nullptr, 0), -1);
}

TEST(SocketInterposers, ConnectHandsExceptionsToItsCaller) {
  mock::Socket sockets(false);
  EXPECT_CALL(sockets, connect(_, _, _)).WillOnce([](int, sockaddr const*, unsigned int) -> int {
    throw std::runtime_error("scripted");
  });
  EXPECT_THROW(static_cast<void>(connect(-1, nullptr, 0)), std::runtime_error);
}

TEST(SocketInterposersDeathTest, SocketThatThrowsEndsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The exception cannot leave the non-throwing socket, so the child terminates.
  EXPECT_DEATH(
      {
        mock::Socket sockets(false);
        EXPECT_CALL(sockets, socket(_, _, _)).WillOnce([](int, int, int) -> int { throw std::runtime_error("x"); });
        socket(AF_UNIX, SOCK_STREAM, 0);
      },
      "");
}

TEST(SocketInterposers, SecondPollIsRefused) {
  mock::Poll poll(false);
  try {
    mock::Poll other(false);
    ADD_FAILURE() << "no error";
  } catch (std::logic_error const& error) {
    EXPECT_STREQ(error.what(), "Mock function already registered: poll");
  }
}

}  // namespace
