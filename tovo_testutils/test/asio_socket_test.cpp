// The scripted peer, driven by real asio as the code under test, and by the calls asio
// makes, where asio cannot reach a state.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <asio.hpp>
#include <cerrno>
#include <climits>
#include <stdexcept>
#include <string>
#include <vector>

#include "mock_test_support.h"
#include "tovo/testutils/mock/asio_socket.h"
#include "tovo/testutils/mock/socket.h"

namespace {

using tovo::testutils::mock::AsioSocket;
using Stream = asio::local::stream_protocol;

// What asio's read_some and write_some see: two buffers, so that asio uses recvmsg and
// sendmsg.
struct Client {
  // Declared before the socket, because members are built in this order: the socket needs a living
  // context while it is built and while it is destroyed.
  asio::io_context context;
  Stream::socket socket{context};
  std::array<char, 16> head{};
  std::array<char, 16> tail{};

  // The throwing overload: if the peer did not answer for its descriptor, the missing path would
  // surface as an exception that fails the test.
  void connect() { socket.connect(Stream::endpoint("/orva-test-peer-that-is-not-there")); }
  std::size_t write(std::string const& first, std::string const& second) {
    std::array<asio::const_buffer, 2> buffers{asio::buffer(first), asio::buffer(second)};
    return socket.write_some(buffers);
  }
  // Returns only what lands in head, so a scripted response must fit its 16 bytes. The throwing
  // read_some is used, so end of stream cannot pass for an empty string.
  std::string read() {
    std::array<asio::mutable_buffer, 2> buffers{asio::buffer(head), asio::buffer(tail)};
    std::size_t const n = socket.read_some(buffers);
    return std::string(head.data(), n);
  }
};

// One recvmsg with a single part. The result and errno are left as the call set them, so tests can
// compare both, which asio would turn into error codes.
long raw_read(int fd, char* buffer, std::size_t size) {
  iovec part{buffer, size};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  return ::recvmsg(fd, &message, 0);
}

// One sendmsg of a single byte. The tests use it only as the write that releases a response, and
// most ignore its result.
long raw_write(int fd) {
  char byte = 0;
  iovec part{&byte, 1};
  msghdr message{};
  message.msg_iov = &part;
  message.msg_iovlen = 1;
  return ::sendmsg(fd, &message, 0);
}

// The peer is declared before the client, so the client's socket is destroyed while the peer still
// lives.
TEST(AsioSocket, AsioClientExchangesRequestsAndResponses) {
  std::vector<std::string> const responses{"hello", "world"};
  AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
  peer.set_response_data(responses);
  Client client;
  // open() makes asio call socket(), which the peer answers with its own descriptor. From here on
  // asio's calls on that descriptor reach the script.
  client.socket.open();
  EXPECT_EQ(client.socket.native_handle(), peer.get_fdnumber());
  client.connect();
  EXPECT_EQ(client.write("ping", "12345"), 4u);  // the first buffer's length
  EXPECT_EQ(client.read(), "hello");
  EXPECT_EQ(client.write("ping", ""), 4u);
  EXPECT_EQ(client.read(), "world");
  // Both responses are used up by now. With this switch on, the read after the next write returns
  // 0 bytes, which asio reports as eof on a stream socket.
  peer.close_after_all_read(true);
  client.write("bye", "");
  asio::error_code error;
  std::array<asio::mutable_buffer, 2> buffers{asio::buffer(client.head), asio::buffer(client.tail)};
  // The error_code overload, since the other one would throw at the end of the stream.
  client.socket.read_some(buffers, error);
  EXPECT_EQ(error, asio::error::eof);
  client.socket.close();
}

TEST(AsioSocket, ReadsFollowTheRequestResponseExchange) {
  AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
  std::vector<std::string> const responses{"one", "", "three"};
  peer.set_response_data(responses);
  // The descriptor is known without a call to socket(), so the raw calls can use it at once.
  int const fd = peer.get_fdnumber();
  char buffer[16];
  errno = 0;
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), -1);  // no write yet
  EXPECT_EQ(errno, EAGAIN);
  raw_write(fd);
  // A second write before the read adds no credit: the first read below gets "one", and the read
  // after it fails until another write is made.
  raw_write(fd);
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), 3);
  EXPECT_EQ(std::string(buffer, 3), "one");
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), -1);  // two writes, one response
  raw_write(fd);
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), 0);  // the empty response
  // With the waiting switched off, "three" comes without a write. The 5 bytes also show that the
  // empty response was consumed and is not delivered again.
  peer.wait_for_inital_write(false);
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), 5);
}

TEST(AsioSocket, ClosingAnswers) {
  // With on_read the peer closes before any exchange. Otherwise one exchange is completed first
  // and after_all decides whether the peer then closes. The last two fields are the expected
  // result and errno of the reads that follow.
  struct Case {
    bool on_read;
    bool after_all;
    int code;
    long result;
    int error;
  };
  // Code 0 is an orderly end: the read returns 0 and errno stays 0. A negative code gives -1 with
  // its negation in errno, so -104 becomes 104. INT_MIN has no positive int counterpart, so
  // INT_MAX is expected. Without a close, the exhausted script answers EAGAIN.
  for (Case const c :
       {Case{false, false, 0, -1, EAGAIN}, Case{false, true, 0, 0, 0}, Case{false, true, -104, -1, 104},
        Case{true, false, 0, 0, 0}, Case{true, false, -5, -1, 5}, Case{true, false, INT_MIN, -1, INT_MAX}}) {
    // Built anew for each case: the peer of the previous round must be gone first, or this
    // constructor would throw.
    AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
    std::vector<std::string> const responses{"x"};
    peer.set_response_data(responses);
    peer.set_error_code(c.code);
    int const fd = peer.get_fdnumber();
    char buffer[4];
    if (c.on_read) {
      peer.close_on_read(true);
    } else {
      raw_write(fd);
      ASSERT_EQ(raw_read(fd, buffer, sizeof buffer), 1);
      peer.close_after_all_read(c.after_all);
      // A write is made even though no response is left, so the EAGAIN of the first case comes
      // from the exhausted script and not from a missing write.
      raw_write(fd);
    }
    // Two reads, because the answer must last and not be given just once. errno is cleared each
    // time, since a successful read is expected to leave it at 0.
    for (int again = 0; again < 2; ++again) {
      errno = 0;
      EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), c.result) << c.on_read << c.after_all << c.code;
      EXPECT_EQ(errno, c.error) << c.on_read << c.after_all << c.code;
    }
  }
}

TEST(AsioSocket, LongResponsesAreSpreadAndEmptyMessagesRefused) {
  AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
  std::vector<std::string> const responses{"abcdefgh", "z"};
  peer.set_response_data(responses);
  int const fd = peer.get_fdnumber();
  raw_write(fd);
  char buffer[3];
  std::string received;
  // Eight bytes through a buffer of three arrive as 3, 3 and 2. The single write above pays for
  // all the parts of one response.
  for (int part = 0; part < 3; ++part) {
    long const n = raw_read(fd, buffer, sizeof buffer);
    ASSERT_GT(n, 0);
    received.append(buffer, static_cast<std::size_t>(n));
  }
  EXPECT_EQ(received, "abcdefgh");
  EXPECT_EQ(raw_read(fd, buffer, sizeof buffer), -1);  // the next response needs a write
  // A zeroed header has no parts at all, which both directions must refuse with EINVAL.
  msghdr empty{};
  errno = 0;
  EXPECT_EQ(::recvmsg(fd, &empty, 0), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(::sendmsg(fd, &empty, 0), -1);
  EXPECT_EQ(errno, EINVAL);
}

TEST(AsioSocket, ReplacedResponsesResumeAtTheSameIndex) {
  AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
  std::vector<std::string> const first{"a", "b"};
  std::vector<std::string> const second{"x", "y", "z"};
  peer.set_response_data(first);
  int const fd = peer.get_fdnumber();
  char buffer[4];
  // Two full exchanges use up "a" and "b" and move the position to index 2.
  for (int i = 0; i < 2; ++i) {
    raw_write(fd);
    raw_read(fd, buffer, sizeof buffer);
  }
  // The position survives the replacement: the next response is second[2], so "x" and "y" are
  // never delivered.
  peer.set_response_data(second);
  raw_write(fd);
  ASSERT_EQ(raw_read(fd, buffer, sizeof buffer), 1);
  EXPECT_EQ(buffer[0], 'z');
}

TEST(AsioSocket, ReplacingResponsesMidwayStartsTheNewOneFromItsFirstByte) {
  AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
  std::vector<std::string> const first{"abcdefgh"};
  std::vector<std::string> const second{"xy"};
  peer.set_response_data(first);
  int const fd = peer.get_fdnumber();
  raw_write(fd);
  char buffer[3];
  ASSERT_EQ(raw_read(fd, buffer, sizeof buffer), 3);  // "abc", five bytes still due
  // The replaced response was still being read, so the index is 0 and no new write is needed. The
  // offset of 3 is dropped; kept, it would lie beyond the two bytes of "xy".
  peer.set_response_data(second);
  ASSERT_EQ(raw_read(fd, buffer, sizeof buffer), 2);
  EXPECT_EQ(std::string(buffer, 2), "xy");
}

TEST(AsioSocket, OtherCallsReachLibcAndTheMocksLeaveWithThePeer) {
  int handed_out = -1;
  {
    AsioSocket peer(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(peer.get_unistd_mocks(), nullptr);
    handed_out = ::socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(handed_out, peer.get_fdnumber());
    // A request for another socket type gets a descriptor of its own instead of the peer's.
    int const other = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    EXPECT_GE(other, 0);
    EXPECT_NE(other, handed_out);
    errno = 0;
    EXPECT_EQ(::connect(other, nullptr, 0), -1);  // libc's answer on another descriptor
    ::close(other);
    EXPECT_CALL(*peer.get_listen_mocks(), listen(handed_out, 5)).Times(1);
    EXPECT_EQ(::listen(handed_out, 5), 0);
    // The first peer must still be alive here, as its registered mocks are what makes the second
    // constructor throw.
    EXPECT_THROW(AsioSocket(AF_UNIX, SOCK_STREAM, 0), std::logic_error);
  }
  // The same request that the peer answered above is now libc's to answer.
  int const fresh = ::socket(AF_UNIX, SOCK_STREAM, 0);
  EXPECT_GE(fresh, 0);
  EXPECT_NE(fresh, handed_out);  // the handed-out descriptor is still open
  ::close(fresh);
  ::close(handed_out);
}

// A peer whose socket cannot be opened, or whose mocks are taken by a living peer, leaves
// no mock of its own behind.
TEST(AsioSocket, RefusedConstructionsLeaveNoMockBehind) {
  EXPECT_EQ(registration_error([] { AsioSocket peer(-1, SOCK_STREAM, 0); }), "Could not open mock socket");
  int handed_out = -1;
  {
    AsioSocket first(AF_UNIX, SOCK_STREAM, 0);
    handed_out = first.get_fdnumber();
    EXPECT_EQ(registration_error([] { AsioSocket second(AF_UNIX, SOCK_STREAM, 0); }),
              "Mock function already registered: socket");
    // The refused second peer must not have taken the first one's hooks with it: socket() still
    // returns the first peer's descriptor.
    EXPECT_EQ(::socket(AF_UNIX, SOCK_STREAM, 0), handed_out);
  }
  ::close(handed_out);  // a peer never closes its descriptor
  namespace mock = tovo::testutils::mock;
  // Had either refused peer left one of these mocks installed, the matching constructor here would
  // throw and its message would replace "no error".
  EXPECT_EQ(registration_error([] {
              mock::Socket socket(false);
              mock::Recv recv(false);
              mock::Send send(false);
              mock::Listen listen(false);
            }),
            "no error");
}

}  // namespace
