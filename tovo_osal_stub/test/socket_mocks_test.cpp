/*
 * Checks the socket, send, receive, accept, listen and poll mocks through the posix forwarders.
 * The flag given to each constructor chooses between real calls and zero results for whatever a
 * test does not script. The hooks are shared by the process, so a test that wants libc back must
 * disable a call or destroy its mock first.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>
#include <string>

#include "tovo/osal/mock/socket.h"
#include "tovo/osal/posix.h"

namespace {

namespace posix = tovo::osal::posix;
namespace mock = tovo::osal::mock;
using testing::_;
using testing::Return;

TEST(OsalSocketMocks, RealDefaultsCreateRealSockets) {
  testing::NiceMock<mock::Socket> sockets(true);
  int const fd = posix::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un nowhere{};
  nowhere.sun_family = AF_UNIX;
  // The name has to start with a zero byte, at which strcpy would stop at once. A non-zero byte is
  // therefore copied first and replaced on the next line.
  std::strcpy(nowhere.sun_path, "\x01orva-no-such-peer");  // abstract name nobody listens on
  nowhere.sun_path[0] = '\0';
  errno = 0;
  EXPECT_EQ(posix::connect(fd, reinterpret_cast<sockaddr*>(&nowhere), sizeof nowhere), -1);
  EXPECT_EQ(errno, ECONNREFUSED);
  ::close(fd);
}

TEST(OsalSocketMocks, UnscriptedCallsReturnZeroAndWriteNothing) {
  testing::NiceMock<mock::Socket> sockets(false);
  testing::NiceMock<mock::Poll> poll(false);
  EXPECT_EQ(posix::socket(AF_UNIX, SOCK_STREAM, 0), 0);
  sockaddr_un address{};
  // The family and the length get recognisable values, so that a mock writing to its output
  // arguments would be noticed.
  address.sun_family = 0x5a5a;
  unsigned int length = 77;
  EXPECT_EQ(posix::getsockname(3, reinterpret_cast<sockaddr*>(&address), &length), 0);
  EXPECT_EQ(address.sun_family, 0x5a5a);
  EXPECT_EQ(length, 77u);
  pollfd entry{0, POLLIN, 0x5a};
  EXPECT_EQ(posix::poll(&entry, 1, -1), 0);  // at once, although the time-out is endless
  EXPECT_EQ(entry.revents, 0x5a);
}

TEST(OsalSocketMocks, ReceivedSizesPassBitForBit) {
  mock::Recv recv(false);
  // The mock method returns an unsigned size and the forwarder a signed one. ULONG_MAX has every
  // bit set and arrives as -1, so a scripted failure looks like that of libc.
  EXPECT_CALL(recv, recv(_, _, _, _)).WillOnce(Return(ULONG_MAX)).WillOnce(Return(5ul));
  char buffer[8];
  EXPECT_EQ(posix::recv(0, buffer, sizeof buffer, 0), -1);
  EXPECT_EQ(posix::recv(0, buffer, sizeof buffer, 0), 5);
}

TEST(OsalSocketMocks, RealReceiveWithoutDataFails) {
  int pair[2];
  // Without SOCK_NONBLOCK the real recv would wait for data that nobody sends, instead of
  // returning -1.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, pair), 0);
  testing::NiceMock<mock::Recv> recv(true);
  char buffer[4];
  EXPECT_EQ(posix::recv(pair[0], buffer, sizeof buffer, 0), -1);
  ::close(pair[0]);
  ::close(pair[1]);
}

// Gives the message of the std::logic_error that a refused constructor throws. Exceptions of other
// types pass through and fail the test.
std::string refusal(std::function<void()> const& construct) {
  try {
    construct();
  } catch (std::logic_error const& error) {
    return error.what();
  }
  return "no error";
}

TEST(OsalSocketMocks, SecondObjectIsRefusedNamingTheFirstTakenCall) {
  mock::Send send(false);
  EXPECT_EQ(refusal([] { mock::Send other(false); }), "Mock function already registered: send");
  EXPECT_CALL(send, sendto(_, _, _, _, _, _)).WillOnce(Return(9));
  EXPECT_EQ(posix::sendto(1, "", 0, 0, nullptr, 0), 9);

  mock::Socket sockets(false);
  mock::Socket::disable_socket();
  // With socket freed, the other object takes that hook and is stopped at the next one, connect,
  // which the first still holds.
  EXPECT_EQ(refusal([] { mock::Socket other(false); }), "Mock function already registered: connect");
  // The refused object must have given socket back. A mock left in place would answer 0, while
  // libc gives a positive descriptor as long as 0 is in use.
  int const fd = posix::socket(AF_UNIX, SOCK_STREAM, 0);  // libc again
  EXPECT_GT(fd, 0);
  ::close(fd);
  EXPECT_CALL(sockets, bind(fd, nullptr, 0)).WillOnce(Return(-7));
  EXPECT_EQ(posix::bind(fd, nullptr, 0), -7);
}

TEST(OsalSocketMocks, DisabledReceiveReachesLibcWhileTheOthersStayMocked) {
  mock::Recv recv(false);
  mock::Recv::disable_recv();
  EXPECT_CALL(recv, recvmsg(_, _, _)).WillOnce(Return(3ul));
  char buffer[1];
  // An unscripted mock would return 0 here; -1 comes from the real recv on a bad descriptor.
  EXPECT_EQ(posix::recv(-1, buffer, 1, 0), -1);
  EXPECT_EQ(posix::recvmsg(-1, nullptr, 0), 3);
}

TEST(OsalSocketMocks, ClassesAreIndependentAndLeaveLibcBehind) {
  {
    auto listen = std::make_unique<testing::NiceMock<mock::Listen>>(false);
    auto accept = std::make_unique<testing::NiceMock<mock::Accept>>(false);
    auto sockets = std::make_unique<testing::NiceMock<mock::Socket>>(false);
    auto poll = std::make_unique<testing::NiceMock<mock::Poll>>(false);
    EXPECT_EQ(posix::listen(-1, 1), 0);
    // The mocks go in an order unrelated to their construction, since no class may depend on
    // another's hooks.
    accept.reset();
    sockets.reset();
    listen.reset();
  }
  // The same call gave 0 under the mock; -1 shows that libc answers again.
  EXPECT_EQ(posix::listen(-1, 1), -1);
  EXPECT_EQ(posix::accept(-1, nullptr, nullptr), -1);
  EXPECT_EQ(posix::poll(nullptr, 0, 0), 0);
  int const fd = posix::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_GT(fd, 0);
  ::close(fd);
}

}  // namespace
