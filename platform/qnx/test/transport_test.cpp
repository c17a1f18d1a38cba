// The QNX transport over the platform's wrapper: handshakes, messages, disconnections and
// destruction at awkward moments, in one process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <mutex>
#include <random>
#include <set>
#include <thread>
#include <vector>

#include "channel_ids.h"
#include "qnx_test_support.h"
#include "tovo/core/detail/unique_fd.h"

namespace {
using namespace orva_test;
using namespace tovo::kiv::ipc;
using tovo::kiv::ipc::qnxmp::make_ipc_technology_qnxmp;
using tovo::kiv::ipc::qnxmp::make_qnx_os_wrapper;

using Descriptor = tovo::core::detail::Unique_fd;

// The only socket file in `directory`: the public channel of an acceptor before any client came.
std::string only_socket_file(std::string const& directory) {
  std::vector<std::string> found;
  for (auto const& entry : std::filesystem::directory_iterator{directory}) {
    if (entry.is_socket()) found.push_back(entry.path().string());
  }
  EXPECT_EQ(found.size(), 1U);
  // Several files or none are recorded as a failure, but the test goes on, with the first path
  // found or an empty one. Callers therefore ask before any client connects, as handshakes add
  // private socket files.
  return found.empty() ? std::string{} : found.front();
}

// The address of the socket file at `path`.
sockaddr_un address_of(std::string const& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  EXPECT_LT(path.size(), sizeof address.sun_path) << path;
  // The expectation above only records a path that is too long, so the copy is still bounded by
  // the array.
  std::memcpy(address.sun_path, path.c_str(), std::min(path.size() + 1, sizeof address.sun_path));
  return address;
}

// A peer that speaks to a socket file with bytes of its own choosing.
Descriptor connect_raw(std::string const& path) {
  // The descriptor is returned even when the connection failed; the failure is recorded here, and
  // the caller's next write then fails too.
  Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un const address = address_of(path);
  EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0) << path;
  return fd;
}
// One send must take all the bytes, which suits the short pieces written here on blocking sockets.
// MSG_NOSIGNAL turns a peer that is gone into an error instead of a SIGPIPE that would end the
// test process. The assertion leaves this helper only, not the calling test.
void write_raw(int fd, std::string const& bytes) {
  ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}
// True when the other end closed `fd` (with bytes of ours unread, the kernel says it reset
// the connection); a generous limit turns a hang into a failure.
bool closed_by_peer(int fd) {
  // Waits up to 60 seconds for the descriptor to become readable. A byte that arrives instead of
  // the end gives false and is consumed, so this suits peers that expect no answer.
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, 60000) != 1) return false;
  char byte = 0;
  ssize_t const got = ::recv(fd, &byte, 1, 0);
  return got == 0 || (got < 0 && errno == ECONNRESET);
}
std::size_t open_descriptors() {
  // The directory iterator has a descriptor of its own open while it counts. Both counts that a
  // test compares include it, so it cancels out.
  return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator{"/proc/self/fd"}, {}));
}

Connection_request_action approve_all(tovo::core::Result<common::POSIX_credentials, Acceptor_error> const&) {
  return Connection_request_action::accept;
}

// The parameter is the number of executor threads. With one, callbacks run one after another; with
// four they may overtake each other, so tests that pop several answers from one mailbox compare
// them without regard to order. Members are destroyed in reverse, the technology before the
// wrapper, the executor and the mailboxes. Its destruction waits for its acceptors, initiators and
// connections, so a test must end these first, as locals of its body do.
class QnxTransport : public ::testing::TestWithParam<std::size_t> {
 protected:
  // Every mailbox outlives the technology, so late callbacks always find theirs.
  std::shared_ptr<Mailbox<Accepted>> accepted = std::make_shared<Mailbox<Accepted>>();
  std::shared_ptr<Mailbox<Established>> established = std::make_shared<Mailbox<Established>>();
  std::shared_ptr<Mailbox<Status>> server_status = std::make_shared<Mailbox<Status>>();
  std::shared_ptr<Mailbox<Status>> client_status = std::make_shared<Mailbox<Status>>();
  Temp_dir dir;
  std::shared_ptr<Thread_executor> executor = std::make_shared<Thread_executor>(GetParam());
  common::Execution_context context{executor};
  std::shared_ptr<qnxmp::Qnx_os_wrapper> wrapper = make_qnx_os_wrapper(dir.path());
  // An optional, so that a test can replace the technology or destroy it before the fixture ends.
  std::optional<Technology> technology{make_ipc_technology_qnxmp(wrapper).Value()};
  // The pid keeps test processes that run at the same time from using one name.
  common::Uri uri{"qnxmp:/test/" + std::to_string(getpid())};

  Acceptor_Callbacks acceptor_callbacks(
      std::function<Connection_request_action(tovo::core::Result<common::POSIX_credentials, Acceptor_error>)> approve =
          approve_all) {
    // The callbacks hold the mailboxes by shared pointer and not through the fixture, so a
    // callback that comes late still has its mailbox.
    return {std::move(approve), [box = accepted](Accepted r) { box->push(std::move(r)); },
            [box = server_status](Connection_status a, Connection_status b) {
              box->push({a, b});
            }};
  }
  Initiator_callbacks initiator_callbacks() {
    return {[box = established](Established r) { box->push(std::move(r)); },
            [box = client_status](Connection_status a, Connection_status b) {
              box->push({a, b});
            }};
  }
  Acceptor make_acceptor() { return technology->make_ipc_acceptor(context, uri, 0).Value(); }
  Initiator make_initiator() { return technology->make_ipc_initiator(context, uri).Value(); }

  // Members are destroyed in reverse order: the client, the server, the initiator and last the
  // acceptor. An acceptor that is still listening then reports one more failure to `accepted`,
  // which tests that go on using that mailbox have to take out.
  struct Pair {
    Acceptor acceptor;
    Initiator initiator;
    Connection server;
    Connection client;
  };
  // The acceptor must be listening before the initiator connects, because a connect that finds no
  // server fails at once. Each side answers into its own mailbox, so the order of the two pops is
  // free, but both mailboxes must be empty on entry or an old answer is taken for the new one.
  Pair establish() {
    Acceptor acceptor = make_acceptor();
    acceptor.accept(acceptor_callbacks());
    Initiator initiator = make_initiator();
    initiator.connect(initiator_callbacks());
    auto client = established->pop();
    auto server = accepted->pop();
    EXPECT_TRUE(client.HasValue());
    EXPECT_TRUE(server.HasValue());
    return {std::move(acceptor), std::move(initiator), std::move(server).Value(), std::move(client).Value()};
  }

  // Blocks until the send is reported. The callback refers to the local promise, so there is no
  // leaving before it has run. A send is reported only once the other side has taken the message
  // or the send has failed, so the tests queue the matching receive first.
  static Sent send_and_wait(Connection& c, std::string const& text) {
    std::promise<Sent> done;
    c.send(buffer_of(text), [&done](Sent const& r) { done.set_value(r); });
    return done.get_future().get();
  }
  // `size` is the largest message that this receive takes. The answer, a message or an error, goes
  // to `box`, so several receives may share one mailbox.
  static void receive_into(Connection& c, std::size_t size, std::shared_ptr<Mailbox<Received>> const& box) {
    c.receive(size, [box](Received r) { box->push(std::move(r)); });
  }
};

INSTANTIATE_TEST_SUITE_P(Executors, QnxTransport, ::testing::Values(std::size_t{1}, std::size_t{4}),
                         [](auto const& p) { return std::to_string(p.param) + "_threads"; });

TEST_P(QnxTransport, ExchangesMessagesBothWaysWholeAndInOrder) {
  auto pair = establish();
  EXPECT_EQ(pair.server.get_uri(), uri);
  // The accepted side knows its peer from the request on; the kernel tells who it is.
  EXPECT_EQ(pair.server.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
  // The client learns who its peer is only later: the same question succeeds at the end of this
  // test, when messages from the server have arrived.
  EXPECT_EQ(pair.client.get_peer_credentials().Error(), Connection_error::receive_failed);  // not known yet
  constexpr int count = 50;
  for (Connection* from : {&pair.client, &pair.server}) {
    Connection& to = from == &pair.client ? pair.server : pair.client;
    auto sent = std::make_shared<Mailbox<Sent>>();
    // All 50 sends are queued before the first receive, so the messages have to keep their order
    // while they wait.
    for (int i = 0; i < count; ++i) {
      from->send(buffer_of("message " + std::to_string(i)), [sent](Sent const& r) { sent->push(r); });
    }
    auto received = std::make_shared<Mailbox<Received>>();
    for (int i = 0; i < count; ++i) {
      receive_into(to, 64, received);  // one at a time, so the callbacks come in order
      auto message = received->pop();
      ASSERT_TRUE(message.HasValue()) << i;
      EXPECT_EQ(text_of(message.Value()), "message " + std::to_string(i));
    }
    // Each send reports its size once; an executor of several threads may run the reports
    // in any order.
    std::multiset<std::size_t> sizes;
    std::multiset<std::size_t> expected;
    for (int i = 0; i < count; ++i) {
      // "message 0" to "message 9" have 9 bytes and the other 40 have 10, so both sets hold ten
      // nines and forty tens, whatever the order of the reports.
      sizes.insert(sent->pop().Value());
      expected.insert(std::string{"message " + std::to_string(i)}.size());
    }
    EXPECT_EQ(sizes, expected);
  }
  EXPECT_EQ(pair.client.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
  EXPECT_TRUE(pair.client.is_connected());
}

TEST_P(QnxTransport, LargeMessagesArriveWholeAndTooSmallReceivesAreRefused) {
  auto pair = establish();
  std::size_t const large = 16U << 20U;
  std::string text(large, '\0');
  // Multiplying by 7 alone would repeat every 256 bytes and hide swapped blocks. Adding i / 4096
  // shifts each block by one: byte 0 is 0, and byte 4096 is 28672 + 1, which is 1 in the low eight
  // bits. The whole pattern repeats after 1 MiB.
  for (std::size_t i = 0; i < large; ++i)
    text[i] = static_cast<char>(i * 7 + i / 4096);
  auto received = std::make_shared<Mailbox<Received>>();
  auto sent = std::make_shared<Mailbox<Sent>>();
  pair.client.send(buffer_of(text), [sent](Sent const& r) { sent->push(r); });
  pair.client.send(buffer_of(text), [sent](Sent const& r) { sent->push(r); });
  pair.client.send(buffer_of(""), [sent](Sent const& r) { sent->push(r); });
  // One byte too few refuses the first message and uses it up: its send fails, and the next
  // receive gets the second message, not the first again.
  receive_into(pair.server, large - 1, received);
  EXPECT_EQ(received->pop().Error(), Connection_error::message_too_large);
  EXPECT_EQ(sent->pop().Error(), Connection_error::send_failed);
  receive_into(pair.server, large, received);
  auto whole = received->pop();
  ASSERT_TRUE(whole.HasValue());
  // Compared inside EXPECT_TRUE so that a failure does not print 16 MiB twice.
  EXPECT_TRUE(text_of(whole.Value()) == text);
  EXPECT_EQ(sent->pop().Value(), large);
  // A receive of size 0 is valid and takes exactly the empty message, which arrives as a success
  // with an empty buffer.
  receive_into(pair.server, 0, received);
  auto empty = received->pop();
  ASSERT_TRUE(empty.HasValue());
  EXPECT_TRUE(empty.Value().empty());
  EXPECT_EQ(sent->pop().Value(), 0U);
}

TEST_P(QnxTransport, MessagesPastSixteenMebibytesAreRefusedAndTheConnectionGoesOn) {
  auto pair = establish();
  auto received = std::make_shared<Mailbox<Received>>();
  // This receive would take 32 MiB, so it is not the receiver's size that refuses the message of
  // 16777217 bytes. The refusal leaves it waiting, and it is the one that "after" answers if
  // nothing of the large message got through.
  receive_into(pair.server, 32U << 20U, received);
  auto const refused = send_and_wait(pair.client, std::string((16U << 20U) + 1, 'x'));
  ASSERT_FALSE(refused.HasValue());
  EXPECT_EQ(refused.Error(), Connection_error::send_failed);
  receive_into(pair.server, 64, received);  // so that a message that went through cannot hold up the next
  EXPECT_EQ(send_and_wait(pair.client, "after").Value(), 5U);
  EXPECT_EQ(text_of(received->pop().Value()), "after");
  EXPECT_TRUE(pair.client.is_connected());
}

TEST_P(QnxTransport, ScratchBufferOfTheWrapperDoesNotChangeWhatArrives) {
  wrapper = make_qnx_os_wrapper(dir.path(), 4);
  // The old technology has no children yet, so replacing it does not wait. The new one uses the
  // wrapper made with the small buffer, and the 16 bytes sent below are four times its size.
  technology.emplace(make_ipc_technology_qnxmp(wrapper).Value());
  auto pair = establish();
  auto received = std::make_shared<Mailbox<Received>>();
  receive_into(pair.server, 100, received);
  EXPECT_EQ(send_and_wait(pair.client, "longer than four").Value(), 16U);
  EXPECT_EQ(text_of(received->pop().Value()), "longer than four");
  receive_into(pair.server, 100, received);
  EXPECT_EQ(send_and_wait(pair.client, "").Value(), 0U);
  auto const empty = received->pop();
  ASSERT_TRUE(empty.HasValue());
  EXPECT_TRUE(empty.Value().empty());
}

TEST_P(QnxTransport, PeerGoingAwayDisconnectsOnceForGood) {
  auto pair = establish();
  auto received = std::make_shared<Mailbox<Received>>();
  receive_into(pair.server, 64, received);
  // Two receives wait when the peer goes: one is answered with disconnected and the other with
  // receive_failed. The multiset accepts them in either order but not the same error twice.
  receive_into(pair.server, 64, received);
  { Connection gone{std::move(pair.client)}; }
  // The two answers are posted in order, but an executor of several threads may run them
  // in either order.
  std::multiset<Connection_error> const answers{received->pop().Error(), received->pop().Error()};
  EXPECT_EQ(answers,
            (std::multiset<Connection_error>{Connection_error::disconnected, Connection_error::receive_failed}));
  EXPECT_EQ(server_status->pop(), (Status{Connection_status::connected, Connection_status::disconnected}));
  EXPECT_FALSE(pair.server.is_connected());
  // After the disconnection a send fails by itself, without a receive on the other side, and a new
  // receive no longer reports disconnected but receive_failed.
  EXPECT_EQ(send_and_wait(pair.server, "late").Error(), Connection_error::send_failed);
  receive_into(pair.server, 64, received);
  EXPECT_EQ(received->pop().Error(), Connection_error::receive_failed);
  // Draining lets every posted callback run first, so a second report of the disconnection would
  // be in the mailbox by the time its size is checked.
  executor->drain();
  EXPECT_EQ(server_status->size(), 0U);
}

TEST_P(QnxTransport, DestroyingAConnectionEndsItAndItsPeerHearsOfIt) {
  auto pair = establish();
  auto received = std::make_shared<Mailbox<Received>>();
  receive_into(pair.client, 64, received);
  { Connection gone{std::move(pair.client)}; }
  executor->drain();
  // A receive that had started is answered with an error; one still queued is dropped.
  ASSERT_LE(received->size(), 1U);
  if (received->size() == 1) {
    EXPECT_FALSE(received->pop().HasValue());
  }
  // A mailbox of its own, since `received` belongs to the receive of the client that is gone.
  auto server_side = std::make_shared<Mailbox<Received>>();
  receive_into(pair.server, 64, server_side);
  EXPECT_EQ(server_side->pop().Error(), Connection_error::disconnected);
}

TEST_P(QnxTransport, RefusedRequestsReachBothSidesAndListeningGoesOn) {
  // Counts the requests to choose the answer: the first is refused, the second throws, and later
  // ones are accepted. Declared before the acceptor, it outlives the callback that refers to it.
  std::atomic<int> asked{0};
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks([&asked](auto const& credentials) {
    EXPECT_EQ(credentials.Value().user_id, getuid());
    switch (asked++) {
      case 0:
        return Connection_request_action::refuse;
      case 1:
        throw std::runtime_error{"approval failed"};
      default:
        return Connection_request_action::accept;
    }
  }));
  for (int i = 0; i < 2; ++i) {
    Initiator initiator = make_initiator();
    initiator.connect(initiator_callbacks());
    // An approval that throws looks to the client just like a refusal, and the acceptor reports
    // failed for both. Only the exception is counted as a failed job at the end, hence one and not
    // two.
    EXPECT_EQ(established->pop().Error(), Initiator_error::refused);
    EXPECT_EQ(accepted->pop().Error(), Acceptor_error::failed);
  }
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const client = established->pop();  // kept: the server opens its side after answering
  EXPECT_TRUE(client.HasValue());
  EXPECT_TRUE(accepted->pop().HasValue());
  EXPECT_EQ(executor->failed_jobs(), 1U);  // the approval's exception reached the executor
}

TEST_P(QnxTransport, ServerWhoseNameHoldsNAckIsNotTakenForARefusal) {
  // "CAN_ACK_" contains "N_ACK", the text of a refusal. The answer that accepts a request starts
  // with the URI, so a search for that text anywhere in the answer would take this acceptance for
  // a refusal.
  uri = common::Uri{"qnxmp:/CAN_ACK_" + std::to_string(getpid())};
  auto pair = establish();
  EXPECT_TRUE(pair.client.is_connected());
}

TEST_P(QnxTransport, OneAcceptPerAcceptorAndOneAcceptorPerName) {
  std::optional<Acceptor> first{make_acceptor()};
  first->accept(acceptor_callbacks());
  // The second accept is turned down on its own and leaves the first one listening, which shows
  // when the second acceptor below finds the name in use.
  first->accept(acceptor_callbacks());
  EXPECT_EQ(accepted->pop().Error(), Acceptor_error::already_accepting);
  Acceptor second = make_acceptor();
  second.accept(acceptor_callbacks());
  EXPECT_EQ(accepted->pop().Error(), Acceptor_error::address_in_use);
  // Destroying the first acceptor frees the name before reset returns, so the second, whose
  // earlier accept failed, can accept at once.
  first.reset();
  EXPECT_EQ(accepted->pop().Error(), Acceptor_error::failed);  // the first one's closed channel, once
  second.accept(acceptor_callbacks());
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const client = established->pop();  // kept: the server opens its side after answering
  EXPECT_TRUE(client.HasValue());
  auto const taken = accepted->pop();
  EXPECT_TRUE(taken.HasValue()) << static_cast<int>(taken.Error());
  executor->drain();
  EXPECT_EQ(accepted->size(), 0U);
}

TEST_P(QnxTransport, ConnectWithoutServerOrWhileBusyFails) {
  {
    Initiator nowhere = make_initiator();
    nowhere.connect(initiator_callbacks());
    EXPECT_EQ(established->pop().Error(), Initiator_error::out_of_resources);
  }
  // A server that never answers keeps the first attempt waiting for its reply.
  auto silent = wrapper->create_rx_channel(uri.string());
  ASSERT_TRUE(silent.HasValue());
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  initiator.connect(initiator_callbacks());
  EXPECT_EQ(established->pop().Error(), Initiator_error::busy);
  // Closing the channel releases the send that waits for its reply. The initiator then reports the
  // same error as when no server was there at all.
  silent.Value().shutdown();
  EXPECT_EQ(established->pop().Error(), Initiator_error::out_of_resources);
}

TEST_P(QnxTransport, DestroyingAnInitiatorEndsAHandshakeThatWaitsForTheServer) {
  // A server that takes the request and never answers it.
  auto silent = wrapper->create_rx_channel(uri.string());
  ASSERT_TRUE(silent.HasValue());
  auto initiator = std::make_unique<Initiator>(make_initiator());
  initiator->connect(initiator_callbacks());
  common::POSIX_credentials credentials;
  // Once the request has been received, the initiator is known to be waiting for a reply that
  // never comes. Without this step the destructor might run before the handshake got that far. The
  // null buffer takes the message without copying any of it.
  auto const request = silent.Value().receive(
      nullptr, 0, [](qnxmp::Pulse const&) { return qnxmp::Pulse_action::keep_receiving; }, credentials);
  ASSERT_TRUE(request.HasValue());
  std::promise<void> destroyed;
  // The destructor runs in a thread of its own, so that one that waits for the server becomes a
  // failed expectation after 60 seconds and does not hang the test.
  std::thread destroyer{[&] {
    initiator.reset();
    destroyed.set_value();
  }};
  auto done = destroyed.get_future();
  bool const returned = done.wait_for(std::chrono::seconds{60}) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the destructor waits for the server";
  if (!returned) silent.Value().shutdown();  // lets it go
  destroyer.join();
  EXPECT_EQ(established->pop().Error(), Initiator_error::unavailable);
}

TEST_P(QnxTransport, AnyBytesAsAHandshakeAreAnsweredAndTheServerGoesOn) {
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  // Sends on the public channel directly, past the initiator, so that a request can hold any
  // bytes.
  auto channel = wrapper->create_tx_channel(uri.string());
  ASSERT_TRUE(channel.HasValue());
  std::array<char, 4096> reply{};
  // 5000 bytes without a NUL hold no complete name. They must be answered with "N_ACK" and its
  // ending NUL, six bytes in all.
  std::string const no_nul(5000, 'x');
  ASSERT_TRUE(channel.Value().send(no_nul.data(), no_nul.size(), reply.data(), reply.size()).HasValue());
  EXPECT_EQ(std::string(reply.data(), 6), std::string("N_ACK\0", 6));
  EXPECT_EQ(accepted->pop().Error(), Acceptor_error::failed);
  std::mt19937 random{42};
  for (int i = 0; i < 20; ++i) {
    // Between 1 and 300 bytes, with a NUL put at the end so that the request is a complete string;
    // a length of 1 gives an empty name. The fixed seed makes each run send the same junk.
    std::string junk(1 + random() % 300, '\0');
    for (char& c : junk)
      c = static_cast<char>(random());
    junk.back() = '\0';
    reply.fill('\0');
    ASSERT_TRUE(channel.Value().send(junk.data(), junk.size(), reply.data(), reply.size()).HasValue());
    std::string const answer{reply.data()};
    // Either refused, or accepted and then failing to reach a channel that does not exist.
    EXPECT_TRUE(answer == "N_ACK" || answer.rfind(uri.string() + "_", 0) == 0) << answer;
    // Each request is reported to the acceptor once, and popping that report in the same round
    // keeps the mailbox empty for the real client at the end.
    EXPECT_FALSE(accepted->pop().HasValue());
  }
  channel.Value().shutdown();
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  auto const taken = accepted->pop();
  EXPECT_TRUE(taken.HasValue()) << static_cast<int>(taken.Error());
}

// What a peer that skips the transport writes to a socket file: its introduction byte and a
// 16-byte key of its choosing, then for each message an 8-byte length in the machine's order
// and its first 4096 bytes.
std::string length_header(std::uint64_t length) { return std::string(reinterpret_cast<char const*>(&length), 8); }
std::string const introduction = "Q" + std::string(16, 'k');

TEST_P(QnxTransport, AnyBytesOnThePublicSocketFileCostOnlyThatPeer) {
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  std::string const file = only_socket_file(dir.path());
  // A peer that introduced itself and then announced too long a message is reported to the
  // acceptor as a failed request. One whose first bytes are no introduction is dropped without a
  // report.
  struct Case {
    char const* what;
    std::string bytes;
    bool reported;  // the acceptor's callback hears of it
  };
  // The largest length is 2^64 - 1, where adding as little as the header's 8 bytes wraps round to
  // 7. The second is 16777217, the smallest length that is refused.
  for (auto const& c : {Case{"largest length", introduction + length_header(~std::uint64_t{0}), true},
                        Case{"one byte past the limit", introduction + length_header((16U << 20U) + 1), true},
                        Case{"not an introduction", "hello", false}}) {
    Descriptor peer = connect_raw(file);
    write_raw(peer.get(), c.bytes);
    EXPECT_TRUE(closed_by_peer(peer.get())) << c.what;
    if (c.reported) {
      EXPECT_EQ(accepted->pop().Error(), Acceptor_error::failed) << c.what;
    }
  }
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
  // After the drain an empty mailbox shows that the bytes without an introduction were not
  // reported late.
  executor->drain();
  EXPECT_EQ(accepted->size(), 0U);
}

TEST_P(QnxTransport, StalledSenderHoldsUpNobodyElse) {
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  std::string const file = only_socket_file(dir.path());
  std::vector<Descriptor> stalled;
  // Each peer announces 100 bytes or 16 MiB and sends only "abc", so the server has the start of
  // two messages that do not go on. The connections stay open in `stalled` while a real client
  // connects.
  for (std::uint64_t announced : {100U, 16U << 20U}) {
    stalled.push_back(connect_raw(file));
    write_raw(stalled.back().get(), introduction + length_header(announced) + "abc");
  }
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
  // A stalled one that goes on finishes its message, which the server then answers.
  write_raw(stalled.front().get(), std::string(97, '\0'));
  // The first peer gets here after 97 more bytes, which with "abc" make the 100 announced.
  // MSG_WAITALL gathers the three 8-byte fields, 24 bytes, even if they come in pieces.
  std::array<std::uint64_t, 3> reply_header{};  // kind (0, a reply), status, length
  ASSERT_EQ(::recv(stalled.front().get(), reply_header.data(), sizeof reply_header, MSG_WAITALL), 24);
  EXPECT_EQ(reply_header[0], 0U);
  EXPECT_EQ(reply_header[1], 0U);
  EXPECT_FALSE(accepted->pop().HasValue());  // "abc" names no channel to answer on
}

TEST_P(QnxTransport, APeerNamingAChannelThatTakesNoSendersHoldsUpNobodyElse) {
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  std::string const public_file = only_socket_file(dir.path());
  // The peer's own channel: a socket file whose queue of senders is full and never emptied.
  std::string peer_file;
  {
    // Attached only to learn which file belongs to the name. Closing it at the end of the block
    // frees the path for the bind below.
    auto probe = wrapper->create_rx_channel("full");
    ASSERT_TRUE(probe.HasValue());
    for (auto const& entry : std::filesystem::directory_iterator{dir.path()}) {
      if (entry.is_socket() && entry.path().string() != public_file) peer_file = entry.path().string();
    }
  }
  ASSERT_FALSE(peer_file.empty());
  Descriptor full{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un const address = address_of(peer_file);
  ASSERT_EQ(::bind(full.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(full.get(), 0), 0);
  std::vector<Descriptor> queued;
  for (;;) {
    // Non-blocking, so that the first connection that finds the queue full fails with EAGAIN. A
    // blocking one would wait here for ever.
    Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) break;
    queued.push_back(std::move(fd));
  }
  ASSERT_EQ(errno, EAGAIN);

  Descriptor peer = connect_raw(public_file);
  // A proper request of 5 bytes that names the peer's channel "full". To answer it the server has
  // to connect to a queue that takes nobody, and waiting there would keep the next client from
  // being served.
  write_raw(peer.get(), introduction + length_header(5) + std::string("full\0", 5));
  EXPECT_FALSE(accepted->pop().HasValue());  // its channel cannot be opened
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
  full.reset();  // a server that waits on it goes on, so that the acceptor can end
}

// The socket file that `wrapper` keeps for a channel name; nothing is left attached under it.
std::string socket_file_of(qnxmp::Qnx_os_wrapper& wrapper, std::string const& directory, std::string const& name) {
  // The folder may hold other files already, so the new one is found by comparing with the paths
  // from before the attach. The name must not be attached yet, and its path is free again once
  // this returns.
  std::set<std::string> before;
  for (auto const& entry : std::filesystem::directory_iterator{directory})
    before.insert(entry.path().string());
  auto channel = wrapper.create_rx_channel(name);
  EXPECT_TRUE(channel.HasValue()) << name;
  for (auto const& entry : std::filesystem::directory_iterator{directory}) {
    if (before.count(entry.path().string()) == 0) return entry.path().string();
  }
  ADD_FAILURE() << "no socket file for " << name;
  return {};
}

// A stranger's socket file whose queue of new connections is full and never emptied.
struct Full_listener {
  Descriptor listener;
  // These clients are kept open, as they are what fills the queue.
  std::vector<Descriptor> queued;

  // The path must be free, since bind does not replace a file. Connections are then added until
  // one is refused, and EAGAIN confirms that a full queue was the reason.
  explicit Full_listener(std::string const& path) : listener{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)} {
    sockaddr_un const address = address_of(path);
    EXPECT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0) << path;
    EXPECT_EQ(::listen(listener.get(), 0), 0);
    for (;;) {
      Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
      if (::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) break;
      queued.push_back(std::move(fd));
    }
    EXPECT_EQ(errno, EAGAIN);
  }
};

TEST_P(QnxTransport, PrivateNamesInUseArePassedOver) {
  // Whoever holds the names that this process draws next: a process of the same id in another
  // namespace, with a live channel, or a stranger whose socket takes no connections.
  auto elsewhere = make_qnx_os_wrapper(dir.path());
  for (bool stranger : {false, true}) {
    SCOPED_TRACE(stranger ? "a stranger's full socket" : "a live channel elsewhere");
    qnxmp::Qnxmp_uuid names;
    // Drawing one name shows where the process-wide count stands. If it ends in crx_7, then crx_8,
    // srx_9 and srx_10 are taken, so both the client's and the server's next draws run into names
    // in use.
    std::string const drawn = names.get_qnxmp_process_unique_id(uri.string(), "crx");
    unsigned long const next = std::stoul(drawn.substr(drawn.rfind('_') + 1)) + 1;
    std::string const prefix = uri.string() + "_" + std::to_string(getpid()) + "_";
    std::vector<std::string> const taken{prefix + "crx_" + std::to_string(next),
                                         prefix + "srx_" + std::to_string(next + 1),
                                         prefix + "srx_" + std::to_string(next + 2)};
    std::vector<qnxmp::Qnx_os_wrapper::RX_channel> live;
    std::vector<std::unique_ptr<Full_listener>> full;
    for (std::string const& name : taken) {
      // The other wrapper attaches the name briefly to learn its file, and the full listener then
      // binds the path that this leaves free.
      if (stranger) {
        full.push_back(std::make_unique<Full_listener>(socket_file_of(*elsewhere, dir.path(), name)));
      } else {
        live.push_back(elsewhere->create_rx_channel(name).Value());
      }
    }
    {
      auto pair = establish();
      auto received = std::make_shared<Mailbox<Received>>();
      receive_into(pair.client, 64, received);
      EXPECT_EQ(send_and_wait(pair.server, "mine").Value(), 4U);
      EXPECT_EQ(text_of(received->pop().Value()), "mine");
    }
    executor->drain();
    // The ended pair leaves reports behind. They are taken out here, or the next round's establish
    // would pop an old failure as its new connection.
    while (accepted->size() > 0)
      EXPECT_FALSE(accepted->pop().HasValue());  // the closed public channel
    while (server_status->size() > 0)
      server_status->pop();
    while (client_status->size() > 0)
      client_status->pop();
  }
}

TEST_P(QnxTransport, ChannelFoldersOfUpTo57BytesServeAndLongerOnesSayTheNameIsTooLong) {
  uri = common::Uri{"qnxmp:/a/service/of/a/long/name/" + std::to_string(getpid())};  // 32 characters and more
  for (std::size_t length : {std::size_t{57}, std::size_t{58}}) {
    std::string folder = dir.path() + "/";
    ASSERT_LT(folder.size(), length);
    // Pads the folder's path to exactly the wanted length: a path of 20 bytes with its slash gets
    // 37 more for 57. The temporary folder itself has to be shorter than that, which is asserted
    // first.
    folder += std::string(length - folder.size(), 'f');
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    Technology other = make_ipc_technology_qnxmp(make_qnx_os_wrapper(folder)).Value();
    Acceptor acceptor = other.make_ipc_acceptor(context, uri, 0).Value();
    acceptor.accept(acceptor_callbacks());
    Initiator initiator = other.make_ipc_initiator(context, uri).Value();
    initiator.connect(initiator_callbacks());
    auto const client = established->pop();
    auto const server = accepted->pop();
    if (length == 57) {
      EXPECT_TRUE(client.HasValue());
      EXPECT_TRUE(server.HasValue());
      { Acceptor gone{std::move(acceptor)}; }
      executor->drain();
      while (accepted->size() > 0)
        EXPECT_FALSE(accepted->pop().HasValue());  // the closed public channel, if it was listening
    } else {
      // At one byte more both sides must name the address as the reason, and not report a lack of
      // resources or a missing server.
      ASSERT_FALSE(client.HasValue());
      EXPECT_EQ(client.Error(), Initiator_error::invalid_address);
      ASSERT_FALSE(server.HasValue());
      EXPECT_EQ(server.Error(), Acceptor_error::invalid_address);
    }
  }
  executor->drain();
}

TEST_P(QnxTransport, AServerThatAttachesInAFolderTooLongForItsClientsNamesGivesThemAnInvalidAddress) {
  // 80 bytes: the file of this short name fits, that of any private name (17 characters and
  // more, whatever the pid) does not.
  uri = common::Uri{"qnxmp:/s"};
  std::string folder = dir.path() + "/";
  ASSERT_LT(folder.size(), 80U);
  folder += std::string(80 - folder.size(), 'f');
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  Technology other = make_ipc_technology_qnxmp(make_qnx_os_wrapper(folder)).Value();
  Acceptor acceptor = other.make_ipc_acceptor(context, uri, 0).Value();
  acceptor.accept(acceptor_callbacks());
  Initiator initiator = other.make_ipc_initiator(context, uri).Value();
  initiator.connect(initiator_callbacks());
  auto const client = established->pop();
  ASSERT_FALSE(client.HasValue());
  EXPECT_EQ(client.Error(), Initiator_error::invalid_address);
  { Acceptor gone{std::move(acceptor)}; }
  executor->drain();
}

TEST_P(QnxTransport, URIsWhosePrivateNamesCannotBeCarriedAreRefusedOnBothSides) {
  std::string const base = "qnxmp:/long/" + std::to_string(getpid()) + "/";
  // The explicit length of 10 keeps the NUL inside the first URI, which would otherwise end at
  // "qnxmp:/a". The second is filled up to 4080 characters. Both are refused when the acceptor or
  // initiator is made, before anything is attached.
  for (std::string const& text : {std::string("qnxmp:/a\0b", 10), base + std::string(4080 - base.size(), 'u')}) {
    common::Uri const refused{text};
    auto const acceptor = technology->make_ipc_acceptor(context, refused, 0);
    ASSERT_FALSE(acceptor.HasValue()) << text.size();
    EXPECT_EQ(acceptor.Error(), Acceptor_error::invalid_address);
    auto const initiator = technology->make_ipc_initiator(context, refused);
    ASSERT_FALSE(initiator.HasValue()) << text.size();
    EXPECT_EQ(initiator.Error(), Initiator_error::invalid_address);
  }
  // The longest URIs that are taken serve both ways, and so do shorter ones beside them.
  for (std::size_t const size : {std::size_t{3900}, std::size_t{4000}, std::size_t{4032}}) {
    // The filling brings the whole URI to `size`, whatever the number of digits in the pid.
    uri = common::Uri{base + std::string(size - base.size(), 'u')};
    {
      // The pair ends with this block, before the drain, so that the acceptor's last report is
      // taken out and not met by the next size.
      Pair pair = establish();
      auto received = std::make_shared<Mailbox<Received>>();
      receive_into(pair.server, 64, received);
      EXPECT_EQ(send_and_wait(pair.client, "to the server").Value(), 13U) << size;
      EXPECT_EQ(text_of(received->pop().Value()), "to the server") << size;
      receive_into(pair.client, 64, received);
      EXPECT_EQ(send_and_wait(pair.server, "to the client").Value(), 13U) << size;
      EXPECT_EQ(text_of(received->pop().Value()), "to the client") << size;
    }
    executor->drain();
    while (accepted->size() > 0)
      static_cast<void>(accepted->pop());  // the acceptor's own end
  }
}

TEST_P(QnxTransport, TheFolderAloneDecidesWhoMayConnect) {
  // With this umask a socket file would be created as 0600 at most. Finding 0666 below shows that
  // the channel sets the mode itself. The umask belongs to the whole process, so it is put back
  // before any assertion can leave the test.
  mode_t const previous = ::umask(077);
  std::string const file = socket_file_of(*wrapper, dir.path(), "open");
  auto channel = wrapper->create_rx_channel("open");
  ::umask(previous);
  ASSERT_TRUE(channel.HasValue());
  struct ::stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777U, 0666U);
}

TEST_P(QnxTransport, StrangersNeitherSpeakOnNorEndAPrivateChannel) {
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  std::string const public_file = only_socket_file(dir.path());
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  Connection client = established->pop().Value();
  Connection server = accepted->pop().Value();
  // A process of the same user that writes to both private socket files and leaves.
  for (auto const& entry : std::filesystem::directory_iterator{dir.path()}) {
    if (!entry.is_socket() || entry.path().string() == public_file) continue;
    // The announced 22 bytes are exactly the text's length, so the message is complete and only
    // its sender is wrong.
    std::string const bytes = introduction + length_header(22) + "INJECTED BY A STRANGER";
    pid_t const stranger = ::fork();
    if (stranger == 0) {
      Descriptor peer{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
      sockaddr_un const address = address_of(entry.path().string());
      bool const wrote =
          ::connect(peer.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0 &&
          ::send(peer.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
      ::_exit(wrote ? 0 : 1);
    }
    int status = -1;
    // Waiting for the stranger makes sure that its bytes were written and its connection ended
    // before the real peers speak. A status of 0 also shows that it could connect and send all of
    // them.
    ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
    ASSERT_EQ(status, 0);
  }
  auto received = std::make_shared<Mailbox<Received>>();
  // One that introduces itself with a key of its own and says no more is let go at once.
  receive_into(client, 64, received);
  // Both sides already have a receive waiting, so an injected message or a disconnection caused by
  // a stranger would answer it in place of "real".
  receive_into(server, 64, received);
  for (auto const& entry : std::filesystem::directory_iterator{dir.path()}) {
    if (!entry.is_socket() || entry.path().string() == public_file) continue;
    Descriptor silent = connect_raw(entry.path().string());
    write_raw(silent.get(), introduction);
    auto const since = std::chrono::steady_clock::now();
    EXPECT_TRUE(closed_by_peer(silent.get()));
    // Less than 2 seconds shows that the wrong key ends the connection, and not a time limit for
    // silent senders, which on a public channel lasts longer than that.
    EXPECT_LT(std::chrono::steady_clock::now() - since, std::chrono::seconds{2});
  }
  for (Connection* from : {&client, &server}) {
    Connection& to = from == &client ? server : client;
    for (char const* text : {"real", "again"}) {
      if (std::string{text} == "again") receive_into(to, 64, received);  // "real" has its receive already
      EXPECT_EQ(send_and_wait(*from, text).Value(), std::strlen(text));
      auto const got = received->pop();
      ASSERT_TRUE(got.HasValue());
      EXPECT_EQ(text_of(got.Value()), text);
    }
  }
  EXPECT_TRUE(client.is_connected());
  EXPECT_TRUE(server.is_connected());
  executor->drain();
  // Neither side may have reported a change of status because of the strangers.
  EXPECT_EQ(server_status->size() + client_status->size(), 0U);
}

TEST_P(QnxTransport, AReceiverKeepsOfEachMessageNoMoreThanItsHead) {
  std::string const file = socket_file_of(*wrapper, dir.path(), "held");
  auto channel = wrapper->create_rx_channel("held");
  ASSERT_TRUE(channel.HasValue());
  struct Stranger {
    Descriptor socket;
    // Counts only what follows the introduction and the length, which are 25 bytes and not part of
    // the message.
    std::size_t written{0};
  };
  std::vector<Stranger> strangers;
  std::string const chunk(64U << 10U, 'x');
  for (int i = 0; i < 8; ++i) {
    Stranger stranger{connect_raw(file)};
    // Announces 16 MiB, while the loop below stops once 4 MiB are written or the socket is full,
    // so the message is never complete and the receiver can only have its beginning.
    write_raw(stranger.socket.get(), introduction + length_header(16U << 20U));
    while (stranger.written < (4U << 20U)) {  // as much as the socket takes
      ssize_t const sent = ::send(stranger.socket.get(), chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (sent <= 0) break;
      stranger.written += static_cast<std::size_t>(sent);
    }
    strangers.push_back(std::move(stranger));
  }
  // A message after theirs: receiving it, the receiver has looked at all they sent.
  auto tx = wrapper->create_tx_channel("held");
  ASSERT_TRUE(tx.HasValue());
  std::thread sender{[&tx] {
    char reply = 0;
    EXPECT_TRUE(tx.Value().send("hi", 2, &reply, 1).HasValue());
  }};
  auto const keep = [](qnxmp::Pulse const&) { return qnxmp::Pulse_action::keep_receiving; };
  for (std::size_t heads = 0;; ++heads) {
    // At most the eight strangers' heads come before the "hi", so the ninth receive must be the
    // real message at the latest.
    ASSERT_LE(heads, strangers.size());
    std::array<char, 4096> buffer{};
    common::POSIX_credentials credentials;
    auto const message = channel.Value().receive(buffer.data(), buffer.size(), keep, credentials);
    ASSERT_TRUE(message.HasValue());
    // The second value is the announced length of the message and not the number of bytes copied:
    // 16 MiB for a stranger's, 2 for "hi".
    if (std::get<1>(message.Value()) != 2) continue;  // a stranger's head, never answered
    char const answer = 0;
    EXPECT_TRUE(channel.Value().reply(std::get<0>(message.Value()), 0, &answer, 1).HasValue());
    break;
  }
  sender.join();
  for (Stranger const& stranger : strangers) {
    // The kernel tells how much of what was sent still waits unread in the socket. The rest is
    // what the receiver took into its own memory, at most the 4096 bytes of a head. The difference
    // is signed, as the kernel's count can be larger than the bytes written.
    int unread = 0;
    ASSERT_EQ(::ioctl(stranger.socket.get(), SIOCOUTQ, &unread), 0);
    auto const taken = static_cast<std::int64_t>(stranger.written) - unread;
    EXPECT_LE(taken, 4096) << stranger.written << " written, " << unread << " unread";
  }
}

TEST_P(QnxTransport, ASenderDroppedForItsLengthIsGoneForItsReceiverToo) {
  std::string const file = socket_file_of(*wrapper, dir.path(), "private");
  auto channel = wrapper->create_rx_channel("private");
  ASSERT_TRUE(channel.HasValue());
  Descriptor peer = connect_raw(file);
  write_raw(peer.get(), introduction + length_header((16U << 20U) + 1));
  std::vector<std::uint8_t> pulses;
  auto const note = [&pulses](qnxmp::Pulse const& pulse) {
    pulses.push_back(pulse.get_kind());
    return qnxmp::Pulse_action::stop_receiving;
  };
  common::POSIX_credentials credentials;
  // The excessive length is reported first, by a receive that fails. The end of that sender comes
  // as a disconnect pulse in the next one, where `note` stops the receive, so the two calls have
  // to be in this order.
  EXPECT_EQ(channel.Value().receive(nullptr, 0, note, credentials).Error(),
            qnxmp::Qnx_os_wrapper_error::message_too_big);
  EXPECT_EQ(channel.Value().receive(nullptr, 0, note, credentials).Error(),
            qnxmp::Qnx_os_wrapper_error::receive_ended_by_pulse);
  EXPECT_EQ(pulses, std::vector<std::uint8_t>{qnxmp::Pulse::disconnect_kind});
  EXPECT_TRUE(closed_by_peer(peer.get()));
}

TEST_P(QnxTransport, AChannelReplacesOnlyALeftOverSocketFile) {
  struct Case {
    char const* what;
    std::function<void(std::string const&)> make;
  };
  for (Case const& c : std::vector<Case>{
           {"file", [](std::string const& path) { std::ofstream{path} << "kept"; }},
           {"fifo", [](std::string const& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }},
           {"folder", [](std::string const& path) { std::filesystem::create_directory(path); }},
           {"dangling link", [](std::string const& path) { std::filesystem::create_symlink(path + ".none", path); }},
       }) {
    std::string const name = std::string{"taken by a "} + c.what;
    // The path is known and free now, so each case can put its own kind of file exactly where the
    // channel's socket would go.
    std::string const path = socket_file_of(*wrapper, dir.path(), name);
    c.make(path);
    auto const channel = wrapper->create_rx_channel(name);
    EXPECT_FALSE(channel.HasValue()) << c.what;
    // symlink_status looks at the link itself. Following the dangling link would say that nothing
    // exists there, although it was left alone.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path))) << c.what;
    EXPECT_FALSE(std::filesystem::is_socket(std::filesystem::symlink_status(path))) << c.what;
  }
}

TEST_P(QnxTransport, APeerThatNeverReadsItsAnswersIsNotListenedToUntilItDoes) {
  std::string const path = socket_file_of(*wrapper, dir.path(), "unread");
  auto channel = wrapper->create_rx_channel("unread");
  ASSERT_TRUE(channel.HasValue());
  Descriptor hog = connect_raw(path);
  write_raw(hog.get(), introduction);
  // Non-blocking, so that the loop below stops when the socket takes no more. A partly written
  // header, fewer than 8 bytes, stops it too.
  ASSERT_EQ(::fcntl(hog.get(), F_SETFL, O_NONBLOCK), 0);
  std::string const request = length_header(0);  // empty messages, as many as the socket takes
  for (int sent = 0; sent < 100000 && ::send(hog.get(), request.data(), request.size(), MSG_NOSIGNAL) == 8; ++sent) {
  }
  std::mutex mutex;
  std::condition_variable answered;
  int answers = 0;
  std::thread server{[&] {
    std::vector<char> const answer(std::size_t{64} * 1024, 'a');
    auto const keep = [](qnxmp::Pulse const&) { return qnxmp::Pulse_action::keep_receiving; };
    for (;;) {
      common::POSIX_credentials credentials;
      auto const received = channel.Value().receive(nullptr, 0, keep, credentials);
      // Receiving fails once the channel is shut down, which is how this thread ends.
      if (!received) return;
      static_cast<void>(channel.Value().reply(std::get<0>(received.Value()), 0, answer.data(), answer.size()));
      std::lock_guard<std::mutex> lock{mutex};
      ++answers;
      answered.notify_all();
    }
  }};
  {
    // What the socket holds of the answers, and one kept answer: far fewer than 50 of 64 KiB.
    std::unique_lock<std::mutex> lock{mutex};
    // Success here means that the wait ran its full 2 seconds with fewer than 50 answers, which
    // together would be about 3 MiB. The block releases the mutex before the join, as the server
    // thread may still need it to count an answer.
    EXPECT_FALSE(answered.wait_for(lock, std::chrono::seconds{2}, [&answers] { return answers >= 50; })) << answers;
  }
  channel.Value().shutdown();
  server.join();
}

TEST_P(QnxTransport, AReceiverThatAnswersTwiceGivesNoLaterSendAStaleAnswer) {
  std::string const file = socket_file_of(*wrapper, dir.path(), "twice");
  Descriptor listener{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  sockaddr_un const address = address_of(file);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  auto const answer = [](char byte) {
    // With its one byte an answer is 25 bytes long. The two sent together therefore leave a
    // complete second answer in the stream after the first send has read its own.
    std::uint64_t const frame[3] = {0, 0, 1};  // a reply: status 0, one byte
    return std::string(reinterpret_cast<char const*>(frame), sizeof frame) + byte;
  };
  std::thread receiver{[&listener, &answer] {
    Descriptor peer{::accept(listener.get(), nullptr, nullptr)};
    std::array<char, 26> request{};  // the introduction and its key, then a length and a one-byte head
    if (::recv(peer.get(), request.data(), request.size(), MSG_WAITALL) != 26) return;
    std::string const both = answer('1') + answer('2');  // one write: both are there at once
    static_cast<void>(::send(peer.get(), both.data(), both.size(), MSG_NOSIGNAL));
    // The second request has only 9 bytes, 8 of length and one of text, because the introduction
    // is sent once for each connection.
    if (::recv(peer.get(), request.data(), 9, MSG_WAITALL) != 9) return;
    std::string const third = answer('3');
    static_cast<void>(::send(peer.get(), third.data(), third.size(), MSG_NOSIGNAL));
    ::shutdown(peer.get(), SHUT_RDWR);
  }};
  auto tx = wrapper->create_tx_channel("twice");
  ASSERT_TRUE(tx.HasValue());
  char reply = 0;
  ASSERT_TRUE(tx.Value().send("a", 1, &reply, 1).HasValue());
  EXPECT_EQ(reply, '1');
  reply = 0;
  // Answer '2' was there before "b" was sent, so taking it would pair every later send with the
  // answer before its own. The send has to fail instead, and so does the next one.
  auto const second = tx.Value().send("b", 1, &reply, 1);
  EXPECT_FALSE(second.HasValue()) << "answered " << reply;  // the stream is out of step
  EXPECT_FALSE(tx.Value().send("c", 1, &reply, 1).HasValue());
  // Ended before the join, since the receiver may still be waiting for 9 bytes that only the end
  // of the connection cuts short.
  tx.Value().shutdown();
  receiver.join();
}

// Takes every block that the allocator can still give, down to the smallest, and gives them
// back when destroyed.
class Memory_hog {
 public:
  Memory_hog() {
    // Large blocks first to use up the memory quickly, then quarters of the size for the gaps
    // between them: 1 MiB, 256 KiB and so on down to 16 bytes, the last size that still holds a
    // pointer.
    for (std::size_t size = 1U << 20U; size >= sizeof(void*); size /= 4) {
      while (void* block = std::malloc(size)) {
        *static_cast<void**>(block) = m_blocks;
        // Each block stores the address of the one before it, so the list needs no memory beyond
        // the blocks themselves.
        m_blocks = block;
      }
    }
  }
  Memory_hog(Memory_hog const&) = delete;
  Memory_hog& operator=(Memory_hog const&) = delete;
  ~Memory_hog() {
    while (m_blocks != nullptr) {
      // The link is inside the block, so it has to be read before the block is freed.
      void* const next = *static_cast<void**>(m_blocks);
      std::free(m_blocks);
      m_blocks = next;
    }
  }

 private:
  void* m_blocks{nullptr};
};

std::size_t virtual_size() {
  // The first number in statm is the size of the address space in pages, which is what RLIMIT_AS
  // limits. Opening the file needs memory, so this is called before the limit is lowered.
  std::size_t pages = 0;
  std::ifstream{"/proc/self/statm"} >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

// Run in a child process: 0 when, with no memory left, every call on a message that waits
// for its reply fails with out_of_memory, a send's list of chunks cannot be had, and the wrapper serves again once
// memory is back; otherwise the number of the first step that went wrong.
int out_of_memory_outcome(std::string const& directory) {
  auto const wrapper = make_qnx_os_wrapper(directory);
  std::string const name(200, 'n');         // longer than any block that a call frees on its way
  std::string const other = name + " too";  // made now: the test itself needs no memory later
  auto rx = wrapper->create_rx_channel(name);
  auto tx = wrapper->create_tx_channel(name);
  if (!rx.HasValue() || !tx.HasValue()) return 1;
  std::string const message(8192, 'm');  // more than the receiver keeps: reading pulls the rest
  std::thread sender{[&tx, &message] {
    char reply = 0;
    static_cast<void>(tx.Value().send(message.data(), message.size(), &reply, 1));
  }};
  auto const keep = [](qnxmp::Pulse const&) { return qnxmp::Pulse_action::keep_receiving; };
  common::POSIX_credentials credentials;
  std::array<char, 64> head{};
  auto const received = rx.Value().receive(head.data(), head.size(), keep, credentials);
  if (!received.HasValue() || std::get<1>(received.Value()) != message.size()) {
    // A thread that is still joinable would end the process when destroyed, and the outcome would
    // be lost.
    sender.detach();  // the process ends with this outcome
    return 2;
  }
  std::int32_t const id = std::get<0>(received.Value());
  // Allocated now, as the read that must fail for lack of memory needs its target to exist.
  std::string whole(message.size(), '\0');
  // A buffer of many chunks: listing them for a send needs memory of its own.
  auto const chunks =
      common::allocate_heap(std::vector<common::Allocation_need>(4096, common::Allocation_need{1, 8})).Value();
  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  rlimit tight = saved;
  // Leaves 16 MiB above the present size, which the hog can fill quickly. Without the limit it
  // would go on to take the machine's memory.
  tight.rlim_cur = virtual_size() + (16U << 20U);
  ::setrlimit(RLIMIT_AS, &tight);
  int outcome = 0;
  auto const out_of_memory = [](auto const& result) {
    return !result.HasValue() && result.Error() == qnxmp::Qnx_os_wrapper_error::out_of_memory;
  };
  {
    // While the hog lives, nothing here may allocate except the calls under test. The first step
    // that fails sets `outcome`, and later steps are skipped so that its number is kept.
    Memory_hog const hog;
    if (!out_of_memory(wrapper->create_rx_channel(other))) outcome = 3;
    if (outcome == 0 && !out_of_memory(wrapper->create_tx_channel(name))) outcome = 4;
    if (outcome == 0 && !out_of_memory(rx.Value().read(id, whole.data(), whole.size(), 0))) outcome = 5;
    if (outcome == 0 && wrapper->create_iovs(chunks) != nullptr) outcome = 9;  // the one send fails
  }
  // The read that failed must not have used up or damaged the message: the same read from offset 0
  // now gives all 8192 bytes.
  auto const read = rx.Value().read(id, whole.data(), whole.size(), 0);
  if (outcome == 0 && (!read.HasValue() || read.Value() != message.size() || whole != message)) outcome = 6;
  {
    Memory_hog const hog;
    // The answer names a channel: taking that name needs memory of its own.
    if (outcome == 0 && !out_of_memory(rx.Value().reply(id, 0, name.c_str(), name.size() + 1))) outcome = 7;
  }
  ::setrlimit(RLIMIT_AS, &saved);
  // Returns only when the sender's send has ended, so the reply that failed must still have
  // released it.
  sender.join();
  if (outcome == 0 && !wrapper->create_rx_channel(other).HasValue()) outcome = 8;
  return outcome;
}

TEST_P(QnxTransport, WithoutMemoryACallFailsAndTheWrapperServesOnceMemoryIsBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a sanitizer's allocator stops the process when memory runs out";
#endif
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, whatever ran before
  // The step that went wrong becomes the exit code of the child, so a failure here shows its
  // number. The lowered memory limit stays in the child as well.
  EXPECT_EXIT(
      {
        int const outcome = out_of_memory_outcome(dir.path());
        std::filesystem::remove_all(dir.path());  // the child's own folder: exit destroys nothing
        std::exit(outcome);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(QnxChannelIds, RunFromOneToTheLargestInt32AroundAgainPastHeldOnes) {
  constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
  auto const none = [](std::int32_t) { return false; };
  struct Case {
    // Where the counter starts, followed by the ids in use and the ids expected. The expected
    // values fit the counter modulo the largest int32, plus 1: from 0 comes 1, and from 2^32 - 2,
    // twice the largest, comes 1 again. After two draws that counter wraps to 0, which gives 1 and
    // 2 once more.
    std::uint32_t next;
    std::set<std::int32_t> held;
    std::vector<std::int32_t> drawn;
  };
  for (Case const& c : std::vector<Case>{
           {0, {}, {1, 2, 3}},
           {largest - 2, {}, {largest - 1, largest, 1, 2}},
           {std::numeric_limits<std::uint32_t>::max() - 1, {}, {1, 2, 1, 2}},  // the counter itself wraps
           {largest - 1, {largest, 1, 2}, {3, 4}},
       }) {
    qnxmp::Channel_ids ids{c.next};
    std::vector<std::int32_t> drawn;
    for (std::size_t i = 0; i < c.drawn.size(); ++i) {
      drawn.push_back(c.held.empty() ? ids.draw(none)
                                     : ids.draw([&c](std::int32_t id) { return c.held.count(id) != 0; }));
    }
    EXPECT_EQ(drawn, c.drawn) << "from " << c.next;
  }
}

TEST_P(QnxTransport, OutOfDescriptorsTheServerWaitsInsteadOfSpinning) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "UBSan, built with ASan here, needs descriptors of its own to check an object and fails without";
#endif
  Acceptor acceptor = make_acceptor();
  acceptor.accept(acceptor_callbacks());
  std::string const file = only_socket_file(dir.path());
  // One handshake first, so that the server waits in its receive, past every first step that
  // may want a descriptor of its own (a sanitizer's checks among them).
  Initiator first = make_initiator();
  first.connect(initiator_callbacks());
  auto const first_client = established->pop();
  ASSERT_TRUE(first_client.HasValue());
  ASSERT_TRUE(accepted->pop().HasValue());
  Descriptor peer{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
  rlimit previous{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &previous), 0);
  rlimit limited = previous;
  // The limit is set just above the peer's socket, which exists already. New descriptors need a
  // number below it, and those still free are used up by the loop that follows.
  limited.rlim_cur = static_cast<rlim_t>(peer.get()) + 1;
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &limited), 0);
  std::vector<Descriptor> filling;  // every descriptor below the limit in use
  for (int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0; fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC))
    filling.emplace_back(fd);
  sockaddr_un const address = address_of(file);
  // Connecting needs no new descriptor on this side, but accepting does, and the server in this
  // same process has none. The connection therefore stays pending and keeps the listening socket
  // ready, so a server that just polled again would never sleep.
  ASSERT_EQ(::connect(peer.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address), 0);
  auto const processor_time = [] {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds{now.tv_sec} + std::chrono::nanoseconds{now.tv_nsec};
  };
  // Processor time of all threads together. A server thread that spins would use most of the 500
  // ms slept here, while one that waits stays far below the 100 ms allowed.
  auto const before = processor_time();
  std::this_thread::sleep_for(std::chrono::milliseconds{500});
  auto const used = processor_time() - before;
  filling.clear();
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &previous), 0);
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(used).count(), 100);
  // A descriptor free again, the server goes on.
  Initiator initiator = make_initiator();
  initiator.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
}

TEST_P(QnxTransport, TwoTechnologiesConnectingToOneServerDrawDistinctChannels) {
  auto pair = establish();
  auto other_wrapper = make_qnx_os_wrapper(dir.path());
  Technology other = make_ipc_technology_qnxmp(other_wrapper).Value();
  Initiator second = other.make_ipc_initiator(context, uri).Value();
  second.connect(initiator_callbacks());
  auto const made = established->pop();
  EXPECT_TRUE(made.HasValue()) << static_cast<int>(made.Error());
  EXPECT_TRUE(accepted->pop().HasValue());
  auto received = std::make_shared<Mailbox<Received>>();
  // The first pair must still work after the second client's handshake. Had both technologies
  // drawn the same channel names, the new client would have disturbed this connection.
  receive_into(pair.server, 64, received);
  EXPECT_EQ(send_and_wait(pair.client, "still here").Value(), 10U);
  EXPECT_EQ(text_of(received->pop().Value()), "still here");
  EXPECT_TRUE(pair.client.is_connected());
  EXPECT_TRUE(pair.server.is_connected());
  EXPECT_EQ(server_status->size() + client_status->size(), 0U);
}

TEST_P(QnxTransport, AttachingANameInUseLeavesTheLiveChannelUndisturbed) {
  auto live = wrapper->create_rx_channel("taken");
  ASSERT_TRUE(live.HasValue());
  EXPECT_EQ(wrapper->create_rx_channel("taken").Error(), qnxmp::Qnx_os_wrapper_error::name_in_use);
  auto tx = wrapper->create_tx_channel("taken");
  ASSERT_TRUE(tx.HasValue());
  std::thread sender{[&tx] {
    char reply = 0;
    EXPECT_TRUE(tx.Value().send("hi", 2, &reply, 1).HasValue());
  }};
  int pulses = 0;
  common::POSIX_credentials credentials;
  auto const message = live.Value().receive(
      nullptr, 0,
      [&pulses](qnxmp::Pulse const&) {
        ++pulses;
        return qnxmp::Pulse_action::keep_receiving;
      },
      credentials);
  ASSERT_TRUE(message.HasValue());
  EXPECT_EQ(std::get<1>(message.Value()), 2U);
  // The refused attach must leave no trace on the live channel. If it had tried the name by
  // connecting and leaving, that could have shown up here as a pulse.
  EXPECT_EQ(pulses, 0);
  char const answer = 0;
  EXPECT_TRUE(live.Value().reply(std::get<0>(message.Value()), 0, &answer, 1).HasValue());
  sender.join();
}

TEST_P(QnxTransport, ClosingAChannelReleasesItsSendersWhateverRunsBeside) {
  std::mt19937 random{GetParam()};
  // Every channel of a round is destroyed by its end, so the count must be the same after all 250
  // rounds; one descriptor lost in some rounds would show as a larger number.
  std::size_t const before = open_descriptors();
  for (int round = 0; round < 250; ++round) {
    std::string const name = "round" + std::to_string(round);
    auto rx = wrapper->create_rx_channel(name);
    ASSERT_TRUE(rx.HasValue());
    auto tx = wrapper->create_tx_channel(name);
    ASSERT_TRUE(tx.HasValue());
    std::atomic<bool> receiving{false};
    std::thread receiver{[&rx, &receiving] {
      common::POSIX_credentials credentials;
      receiving = true;
      static_cast<void>(rx.Value().receive(
          nullptr, 0, [](qnxmp::Pulse const&) { return qnxmp::Pulse_action::keep_receiving; }, credentials));
    }};
    std::thread sender{[&tx] {
      char reply = 0;
      static_cast<void>(tx.Value().send("x", 1, &reply, 1));
    }};
    // The close comes at a different point of the receive in each round.
    while (!receiving) {
    }
    // Between 0 and 19999 steps, so that the close meets the receiver before, in or after its
    // wait. The volatile counter keeps the compiler from removing the empty loop.
    for (volatile unsigned spin = random() % 20000; spin > 0; spin = spin - 1) {
    }
    // This one call has to release both the receive and the send that waits for a reply; otherwise
    // one of the joins below never returns.
    rx.Value().shutdown();
    receiver.join();
    sender.join();
  }
  EXPECT_EQ(open_descriptors(), before);
}

TEST_P(QnxTransport, DestroyingAnIdleAcceptorReportsOnceAndReturns) {
  { Acceptor acceptor = make_acceptor(); }  // never accepted: nothing to report
  {
    Acceptor acceptor = make_acceptor();
    acceptor.accept(acceptor_callbacks());
  }
  EXPECT_EQ(accepted->pop().Error(), Acceptor_error::failed);
  executor->drain();
  EXPECT_EQ(accepted->size(), 0U);
}

TEST_P(QnxTransport, DestructionAtRandomMomentsNeitherHangsNorRepeatsCallbacks) {
  std::mt19937 random{GetParam() * 7919U};
  for (int round = 0; round < 12; ++round) {
    auto pair = establish();
    auto sends = std::make_shared<std::atomic<int>>(0);
    auto receives = std::make_shared<std::atomic<int>>(0);
    // One to six jobs, each with a send and a receive on both sides, so a round expects no more
    // than twice `jobs` callbacks of either kind. There may be fewer, since work still queued when
    // its connection ends is dropped.
    int const jobs = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < jobs; ++i) {
      pair.client.send(buffer_of(std::string(random() % 70000, 'a')), [sends](Sent const&) { ++*sends; });
      pair.server.receive(1U << 20U, [receives](Received const&) { ++*receives; });
      pair.server.send(buffer_of("b"), [sends](Sent const&) { ++*sends; });
      pair.client.receive(16, [receives](Received const&) { ++*receives; });
    }
    // Each ending moves its object into a local that is destroyed at once. Shuffling the four
    // gives a different order of destruction from round to round, with messages still under way.
    std::vector<std::function<void()>> endings{
        [&] { Connection c{std::move(pair.client)}; }, [&] { Connection c{std::move(pair.server)}; },
        [&] { Acceptor a{std::move(pair.acceptor)}; }, [&] { Initiator i{std::move(pair.initiator)}; }};
    std::shuffle(endings.begin(), endings.end(), random);
    for (auto& end : endings)
      end();
    executor->drain();
    EXPECT_LE(sends->load(), 2 * jobs);
    EXPECT_LE(receives->load(), 2 * jobs);
    // Each side may report its disconnection once at most, which makes two for the pair.
    EXPECT_LE(server_status->size() + client_status->size(), 2U);
    while (server_status->size() > 0)
      server_status->pop();
    while (client_status->size() > 0)
      client_status->pop();
    while (accepted->size() > 0)
      EXPECT_FALSE(accepted->pop().HasValue());  // the closed public channel
  }
  technology.reset();  // returns: every child is gone
}

TEST_P(QnxTransport, TechnologyWaitsForItsChildren) {
  auto acceptor = std::make_unique<Acceptor>(make_acceptor());
  std::promise<void> destroyed;
  std::thread destroyer{[&] {
    technology.reset();
    destroyed.set_value();
  }};
  auto done = destroyed.get_future();
  // The acceptor still exists, so after 100 ms the technology's destructor must be waiting. Only
  // the reset below lets it finish.
  EXPECT_EQ(done.wait_for(std::chrono::milliseconds{100}), std::future_status::timeout);
  acceptor.reset();
  done.wait();
  destroyer.join();
}

}  // namespace
