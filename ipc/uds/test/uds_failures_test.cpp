// Failures of the system calls that a real socket cannot be made to give, scripted through
// the OS-call mocks; every other call reaches the system.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <filesystem>
#include <string>

#include "orva_test/temp_dir.h"
#include "tovo/kiv/ipc/uds/client.h"
#include "tovo/kiv/ipc/uds/listener.h"
#include "tovo/osal/mock/socket.h"

namespace {
using namespace tovo::kiv::ipc;
using namespace tovo::kiv::ipc::uds;
using ::testing::_;
using ::testing::Invoke;

/// A mock action that fails with `number` in errno.
template <class... Args>
auto failing_with(int number) {
  // The argument types are named at each use to match the mocked call. The result is an int, so
  // the send test, whose call returns a long, writes its own lambda.
  return Invoke([number](Args...) {
    errno = number;
    return -1;
  });
}

struct UdsFailures : ::testing::Test {
  orva_test::Temp_dir dir;
  // The remainder of this URI is the path of a socket file inside the test's temporary directory.
  Uri uri{"uds:" + dir.file("server.sock")};
};

TEST_F(UdsFailures, ListenerHandsTheBacklogOnWithinIntRange) {
  // The rows sit on both sides of the clamp: 4 and INT_MAX pass unchanged, while INT_MAX + 1 and
  // 2^40 both arrive as INT_MAX. A plain cast would turn 2^40 into 0.
  std::pair<std::size_t, int> const table[] = {
      {4, 4}, {std::size_t{INT_MAX}, INT_MAX}, {std::size_t{INT_MAX} + 1, INT_MAX}, {std::size_t{1} << 40, INT_MAX}};
  for (auto const& [backlog, passed] : table) {
    tovo::osal::mock::Listen listen{true};
    EXPECT_CALL(listen, listen(_, passed));
    // The listener is destroyed at the end of each round and removes its file, which frees the
    // same path for the next row.
    auto listener = create_listener(create_channel, create_socket_event_handler);
    EXPECT_TRUE(listener->socket(uri, backlog, {}).HasValue()) << backlog;
  }
}

TEST_F(UdsFailures, ListenerFailingAfterBindLeavesNoSocketFile) {
  // EADDRINUSE has its own case in the listener's mapping; ETIMEDOUT and EOPNOTSUPP have none and
  // show that the default gives failed.
  for (auto const& [number, error] : {std::pair{EADDRINUSE, Acceptor_error::address_in_use},
                                      {ETIMEDOUT, Acceptor_error::failed},
                                      {EOPNOTSUPP, Acceptor_error::failed}}) {
    tovo::osal::mock::Listen listen{true};
    EXPECT_CALL(listen, listen(_, _)).WillOnce(failing_with<int, int>(number));
    auto listener = create_listener(create_channel, create_socket_event_handler);
    EXPECT_EQ(listener->socket(uri, 1, {}).Error(), error) << number;
    // Checked while the listener is still alive, so it is the failed call that must have removed
    // the file, not the destructor.
    EXPECT_FALSE(std::filesystem::exists(uri.remainder())) << number;
  }
}

TEST_F(UdsFailures, ClientReadsUnlistedErrorNumbersByFamily) {
  // EPROTONOSUPPORT stands for the numbers without a case of their own: when making a socket they
  // read as out_of_resources.
  for (auto const& [number, error] : {std::pair{EACCES, Initiator_error::not_permitted},
                                      {ENOMEM, Initiator_error::out_of_resources},
                                      {ENFILE, Initiator_error::out_of_resources},
                                      {EMFILE, Initiator_error::out_of_resources},
                                      {ENOBUFS, Initiator_error::out_of_resources},
                                      {EPROTONOSUPPORT, Initiator_error::out_of_resources}}) {
    tovo::osal::mock::Socket socket{true};
    EXPECT_CALL(socket, socket(AF_UNIX, SOCK_STREAM, 0)).WillOnce(failing_with<int, int, int>(number));
    auto client = create_client(create_channel);
    EXPECT_EQ(client->socket().Error(), error) << number;
  }
  // For connect the default is unavailable instead. ELOOP shows the difference from the listener,
  // whose mapping reads it as out_of_resources.
  for (auto const& [number, error] : {std::pair{EPERM, Initiator_error::not_permitted},
                                      {EACCES, Initiator_error::not_permitted},
                                      {EAGAIN, Initiator_error::unavailable},
                                      {ECONNREFUSED, Initiator_error::unavailable},
                                      {ELOOP, Initiator_error::unavailable},
                                      {ETIMEDOUT, Initiator_error::unavailable}}) {
    auto client = create_client(create_channel);
    // The real socket is made before the mock exists, so that only connect is scripted.
    ASSERT_TRUE(client->socket().HasValue());
    tovo::osal::mock::Socket socket{true};
    EXPECT_CALL(socket, connect(_, _, _)).WillOnce(failing_with<int, sockaddr const*, unsigned int>(number));
    EXPECT_EQ(client->connect(uri).Error(), error) << number;
  }
}

TEST_F(UdsFailures, ChannelReadsSendErrorNumbersByFamily) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0);
  // The channel now owns ends[0] and closes it, which leaves only ends[1] for the test to close.
  // That end stays open until the last line, so the socket remains connected.
  Channel channel = create_channel(ends[0], create_socket_event_handler).Value();
  unsigned char byte = 'x';
  Bytes const data{&byte, 1};
  tovo::osal::mock::Send send{true};
  for (auto const& [number, error] : {std::pair{EACCES, Connection_error::not_permitted},
                                      {EPIPE, Connection_error::disconnected},
                                      {ECONNRESET, Connection_error::disconnected},
                                      {ENOBUFS, Connection_error::disconnected},
                                      {ENOMEM, Connection_error::disconnected}}) {
    // The wait before each send is real and passes because the empty socket pair is writable.
    // Expectations pile up on one mock, and gmock tries the newest first, so each round meets its
    // own. The init capture is needed because a C++17 lambda cannot capture a structured binding
    // by name.
    EXPECT_CALL(send, send(ends[0], _, 1, MSG_NOSIGNAL))
        .WillOnce(Invoke([number = number](int, void const*, unsigned long, int) {
          errno = number;
          return -1L;
        }));
    EXPECT_EQ(channel.send(data).Error(), error) << number;
  }
  // EAGAIN stands apart from the table because it yields a value, a count of 0, where the other
  // numbers yield an error.
  EXPECT_CALL(send, send(ends[0], _, 1, MSG_NOSIGNAL)).WillOnce(Invoke([](int, void const*, unsigned long, int) {
    errno = EAGAIN;
    return -1L;
  }));
  EXPECT_EQ(channel.send(data).Value(), 0U);  // nothing went, and that is no error
  ::close(ends[1]);
}

}  // namespace
