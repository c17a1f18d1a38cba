/*
 * Checks the client side of the request and reply exchange over real socket pairs, with a thread
 * playing the execution manager at the other end. In the table-driven tests that thread reads one
 * request and writes a scripted byte string, and the test compares the returned text or the thrown
 * error, tagged by its type. Later tests script the peer step by step for closed peers, long
 * replies, time-outs, signals and replies that were already waiting. The threads borrow the peer
 * descriptor and other locals by reference, so they must be joined before those go out of scope.
 */
#include "ara/exec/exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <functional>
#include <future>
#include <thread>

#include "ara/exec/io/io_wrapper.h"

#include "em_test_support.h"

namespace ara::exec {
namespace {

using ::testing::StartsWith;

// Ends each message with a NUL, the last one included, since that byte closes a message on the
// wire. {"20\n", "100\n"} becomes nine bytes: three and a NUL, then four and a NUL.
std::string nul_joined(std::initializer_list<char const*> messages) {
  std::string bytes;
  for (char const* m : messages)
    bytes.append(m).push_back('\0');
  return bytes;
}

/// Runs `exchange` against a peer that answers its request with `replies`; returns what it
/// threw.
template <class Exchange>
std::string outcome(std::string const& replies, Exchange exchange) {
  auto [ours, peer] = em_test::socket_pair();
  // C++17 does not let a lambda capture a structured binding by its plain name, so the
  // init-capture makes a reference to it.
  std::thread manager{[&replies, &peer = peer] {
    em_test::read_message(peer.get());
    em_test::write_all(peer.get(), replies);
  }};
  // Joins on every way out, be it a return, a caught error or one that passes through; destroying
  // a thread that is still joinable would end the program. Being declared last, it runs before the
  // sockets close.
  struct Joined {
    std::thread& thread;
    ~Joined() { thread.join(); }
  } const joined{manager};
  // The prefix records which type was caught, so one expected string pins both the type and the
  // text. Other exceptions leave the function and fail the test.
  try {
    return exchange(ours.get());
  } catch (Execution_manager_closed_error const& e) {
    return std::string{"closed: "} + e.what();
  } catch (Execution_manager_internal_error const& e) {
    return std::string{"internal: "} + e.what();
  } catch (Execution_manager_invalid_arguments_error const& e) {
    return std::string{"invalid: "} + e.what();
  } catch (Execution_manager_cancelled_error const& e) {
    return std::string{"cancelled: "} + e.what();
  } catch (Execution_manager_failed_error const& e) {
    return std::string{"failed: "} + e.what();
  } catch (Execution_manager_already_in_state_error const& e) {
    return std::string{"already: "} + e.what();
  }
}

// Turns the acknowledgement into its number, so that a success and an error fit the same table of
// strings.
std::string ack(int fd) {
  return std::to_string(
      to_number(message_send_receive_ack(fd, Message_set_state_request{"FG1", "On"}, 1000, nullptr, nullptr)));
}
// Joins both decoded fields, so "On/2" checks the state and the transition at once.
std::string phase(int fd) {
  auto const r = message_send_receive<Message_get_phase_response>(fd, Message_get_phase_request{"FG1"}, 1000);
  return r.state + "/" + std::to_string(r.transition);
}
// The simple form yields no value; "done" only shows that it returned without throwing.
std::string simple(int fd) {
  message_send_receive_simple(fd, 2002, 1000, nullptr, nullptr);
  return "done";
}

TEST(Exchange, AcknowledgedRequestsFollowTheirReplies) {
  // The last acknowledgement wins whatever its number: 20 then 100 gives 100, and the reverse
  // gives 20. An unknown id fails the exchange even when a valid one follows, as with 7 before
  // 100. Two bare NULs hold no message at all; they go through em_test::bytes because a
  // std::string made from the literal would stop at the first NUL.
  std::pair<std::string, char const*> const cases[] = {
      {nul_joined({"20\n", "100\n"}), "100"},
      {nul_joined({"100\n", "20\n"}), "20"},
      {nul_joined({"0\nunknown group FG1\n"}), "internal: EM error response: unknown group FG1"},
      {nul_joined({"2\n"}), "invalid: EM error response: kInvalidArguments: 2"},
      {nul_joined({"5\n"}), "cancelled: EM error response: kCancelled: 5"},
      {nul_joined({"6\n"}), "failed: EM error response: kFailed: 6"},
      {nul_joined({"10\n"}), "already: EM error response: kAlreadyInState: 10"},
      {nul_joined({"20\n", "7\n", "100\n"}),
       "internal: message_send_receive_ack: unexpected message id in the response: 7"},
      {em_test::bytes("\0\0"), "internal: message_send_receive_ack: no message in the response"},
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, ack), expected);
}

TEST(Exchange, ResponseRequestsDecodeTheLastReply) {
  // The acknowledgement 100 is passed over and the 1102 after it is decoded. Ids 2 and 6 become
  // typed errors before any decoding, but 10 is no error for this form: it reaches the decoder,
  // which refuses it as a wrong id.
  std::pair<std::string, char const*> const cases[] = {
      {nul_joined({"100\n", "1102\nOn\n2\n"}), "On/2"},
      {nul_joined({"0\nbusy now\n"}), "internal: EM error response: busy now"},
      {nul_joined({"2\n"}), "invalid: EM error response: kInvalidArguments: 2"},
      {nul_joined({"6\n"}), "failed: EM error response: kFailed: 6"},
      {nul_joined({"10\n"}), "internal: deserialize(Message_get_phase_response): invalid message id: 10"},
      {em_test::bytes("\0"), "internal: message_send_receive: no message in the response"},
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, phase), expected);
}

TEST(Exchange, SimpleRequestsAcceptOnlyAcknowledgements) {
  // Stricter than the acknowledged form in one way, as 20 is refused, and laxer in another, as a
  // reply of bare NULs passes. An error that follows an acknowledgement is still thrown.
  std::pair<std::string, char const*> const cases[] = {
      {nul_joined({"100\n"}), "done"},
      {nul_joined({"100\n", "0\nno reset\n"}), "internal: EM error response: no reset"},
      {nul_joined({"20\n"}), "internal: message_send_receive_simple: unexpected message id in the response: 20"},
      {em_test::bytes("\0\0\0"), "done"},
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, simple), expected);
}

TEST(Exchange, AClosedConnectionIsNoAnswerExceptForTheSimpleForm) {
  // Both functions have the same signature, so the list holds plain function pointers.
  for (auto exchange : {ack, phase}) {
    auto [ours, peer] = em_test::socket_pair();
    peer.reset();
    EXPECT_THROW(exchange(ours.get()), std::system_error);  // the request cannot even be sent
  }
  auto closing_peer = [](auto exchange) {
    auto [ours, peer] = em_test::socket_pair();
    std::thread manager{[&peer = peer] {
      // Reading the request before closing lets the send succeed, so the close is met only while
      // waiting for the reply.
      em_test::read_message(peer.get());
      peer.reset();
    }};
    std::string result;
    try {
      result = exchange(ours.get());
    } catch (Execution_manager_closed_error const&) {
      result = "closed";
    }
    manager.join();
    return result;
  };
  EXPECT_EQ(closing_peer(ack), "closed");
  EXPECT_EQ(closing_peer(phase), "closed");
  // The simple form takes an end of the connection without any reply as success, where the other
  // two report it as closed.
  EXPECT_EQ(closing_peer(simple), "done");
}

TEST(Exchange, SendsTheRequestTextOnTheWire) {
  auto [ours, peer] = em_test::socket_pair();
  // Written by the manager thread alone and read here only after the join, so it needs no lock.
  std::string requests;
  std::thread manager{[&requests, &peer = peer] {
    for (int i = 0; i < 2; ++i) {
      // The bar marks where each request ended, so two requests run together or one split in two
      // would show.
      requests += em_test::read_message(peer.get()) + '|';
      em_test::write_all(peer.get(), nul_joined({"100\n"}));
    }
  }};
  message_send_receive_ack(ours.get(), Message_set_state_request{"FG1", "On"}, 1000, nullptr, nullptr);
  message_send_receive_simple(ours.get(), 2002, 1000, nullptr, nullptr);
  manager.join();
  EXPECT_EQ(requests, "1001\nFG1\nOn\n|2002\n|");
}

// The reply is 5 + 5000 + 3 = 5008 bytes and a NUL. The first write carries 4096 of them and the
// second the other 912 with the NUL, so no single write holds the whole message.
TEST(Exchange, WaitsForTheWholeOfALongReply) {
  auto [ours, peer] = em_test::socket_pair();
  std::string const long_state(5000, 's');
  std::thread manager{[&peer = peer, &long_state] {
    em_test::read_message(peer.get());
    std::string const reply = "1102\n" + long_state + "\n3\n";
    em_test::write_all(peer.get(), reply.substr(0, 4096));
    em_test::write_all(peer.get(), reply.substr(4096) + '\0');
  }};
  // Anything printed during the exchange is captured and thrown away; only the decoded reply
  // matters here.
  testing::internal::CaptureStdout();
  auto const r = message_send_receive<Message_get_phase_response>(ours.get(), Message_get_phase_request{"FG"}, 5000);
  static_cast<void>(testing::internal::GetCapturedStdout());
  manager.join();
  EXPECT_EQ(r.state, long_state);
  EXPECT_EQ(r.transition, 3);
}

/// A reader whose reads fail, as a connection reset would make them.
class Failing_reads : public io::Io_wrapper {
 public:
  std::int64_t do_read(int, void*, unsigned long) override {
    errno = ECONNRESET;
    return -1;
  }
  // Returns a constant instead of errno, so the expected text holds even if another call changes
  // errno in between.
  int get_errno() const override { return ECONNRESET; }
};

/// What `request` gave, or the text of what it threw.
std::string result_of(std::function<std::string()> const& request) {
  // Catches every standard exception and not just the manager's errors, because a failed send
  // throws std::system_error.
  try {
    return request();
  } catch (std::exception const& e) {
    return e.what();
  }
}

/// Asks for the phase of `group` on a connection that keeps `state`.
std::string phase_of(int fd, Connection_state& state, char const* group) {
  auto const r = message_send_receive<Message_get_phase_response>(fd, Message_get_phase_request{group}, 5000, state);
  return r.state + "/" + std::to_string(r.transition);
}

TEST(Exchange, TakesNothingThatWaitedBeforeTheRequest) {
  auto [ours, peer] = em_test::socket_pair();
  Connection_state state;
  std::promise<void> strays_sent;
  std::thread manager{[&strays_sent, &peer = peer] {
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nA\n");
    em_test::write_all(peer.get(), nul_joined({"1102\nOn\n1\n"}));
    // Waits before sending more, so that the strays cannot arrive together with the first reply.
    em_test::wait_taken(peer.get());
    em_test::write_all(peer.get(), nul_joined({"1102\nOn\n1\n", "6\n"}));  // a copy and a stray error
    strays_sent.set_value();
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nB\n");
    em_test::write_all(peer.get(), nul_joined({"1102\nOff\n0\n"}));
  }};
  EXPECT_EQ(phase_of(ours.get(), state, "A"), "On/1");
  // The second request must not start until both strays are in the socket, or they would not be
  // waiting before it.
  strays_sent.get_future().wait();
  // A stray taken as the answer would show: the copy would give "On/1" and the 6 a kFailed text.
  EXPECT_EQ(result_of([&, fd = ours.get()] { return phase_of(fd, state, "B"); }), "Off/0");
  manager.join();
  // Dropping stray replies leaves the connection usable; it does not count as a loss.
  EXPECT_FALSE(state.lost);
}

TEST(Exchange, ANulAfterAMessageThatEndedWithItsReadBelongsToThatMessage) {
  auto [ours, peer] = em_test::socket_pair();
  Connection_state state;
  std::thread manager{[&peer = peer] {
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nA\n");
    em_test::write_all(peer.get(), "1102\nOn\n1\n");  // its NUL comes later
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nB\n");
    // The late NUL goes out alone and is taken before the real reply is written. Counted as an
    // empty message of its own, it would leave the second request without an answer.
    em_test::write_all(peer.get(), em_test::bytes("\0"));
    em_test::wait_taken(peer.get());
    em_test::write_all(peer.get(), nul_joined({"1102\nOff\n0\n"}));
  }};
  EXPECT_EQ(phase_of(ours.get(), state, "A"), "On/1");
  EXPECT_EQ(result_of([&, fd = ours.get()] { return phase_of(fd, state, "B"); }), "Off/0");
  manager.join();
}

TEST(Exchange, ATimeOutLosesTheConnection) {
  auto [ours, peer] = em_test::socket_pair();
  Connection_state state;
  // With a time-out of 0 and a peer that never answers, no manager thread is needed; the request
  // just stays in the socket until it is read below.
  EXPECT_THROW(message_send_receive_ack(ours.get(), Message_set_state_request{"FG1", "On"}, 0, nullptr, nullptr, state),
               Execution_manager_timeout_error);
  EXPECT_TRUE(state.lost);
  EXPECT_EQ(result_of([&, fd = ours.get()] { return phase_of(fd, state, "B"); }),
            "exchange: the connection to the execution manager is lost");
  // A socket that keeps no state is shut down: a late reply reaches no later request.
  EXPECT_THROW(message_send_receive_ack(ours.get(), Message_set_state_request{"FG1", "On"}, 0, nullptr, nullptr),
               Execution_manager_timeout_error);
  // The five bytes are "100\n" and the literal's own NUL. MSG_NOSIGNAL turns the broken connection
  // into a return of -1 instead of a SIGPIPE that would end the test program.
  EXPECT_EQ(::send(peer.get(), "100\n", 5, MSG_NOSIGNAL), -1);  // a late reply cannot even arrive
  EXPECT_THROW(phase(ours.get()), std::system_error);
  // The literal is split because an octal escape takes up to three digits: "\0" directly before
  // "1001" would be read as "\010" and "01". Just the two timed-out requests are there, so neither
  // phase request was sent.
  EXPECT_EQ(em_test::read_to_end(peer.get()), em_test::bytes("1001\nFG1\nOn\n\0"
                                                             "1001\nFG1\nOn\n\0"));  // and nothing since
}

TEST(Exchange, AFailedExchangeEndsABareSocket) {
  // The state has 1048576 + 8192 characters, which puts the message past 1 MiB by more than 8 KiB.
  std::string const oversized = "1102\n" + std::string((1U << 20U) + 8192U, 's') + "\n1\n";
  struct Case {
    char const* failure;
    std::string first_reply;
    std::function<std::string(int)> first_request;
    char const* thrown;
  };
  Case const cases[] = {
      {"a reply beyond the size limit", oversized + '\0', phase, "read_messages: message longer than 1 MiB"},
      {"a read that fails", nul_joined({"10\n"}),
       [](int fd) {
         // The failing reader replaces the real reads, so the reply "10" stays in the socket,
         // where the next request could take it for its answer if the socket were not ended.
         message_send_receive_ack(fd, Message_set_state_request{"FG1", "On"}, 1000, nullptr,
                                  std::make_unique<Failing_reads>());
         return std::string{"no failure"};
       },
       "read_messages: read() call failed: Connection reset by peer"},
  };
  for (Case const& c : cases) {
    auto [ours, peer] = em_test::socket_pair();
    std::string second_request;
    std::thread manager{[&c, &second_request, &peer = peer] {
      em_test::read_message(peer.get());
      em_test::write_all(peer.get(), c.first_reply);
      // Returns only once the client's side has ended, and would hold any byte sent after the
      // first request.
      second_request = em_test::read_to_end(peer.get());
    }};
    testing::internal::CaptureStdout();
    std::string const first = result_of([&c, fd = ours.get()] { return c.first_request(fd); });
    std::string const second = result_of([fd = ours.get()] { return phase(fd); });
    // Capturing stops before the checks, so that their failure messages are printed.
    std::string const printed = testing::internal::GetCapturedStdout();
    manager.join();
    EXPECT_THAT(first, StartsWith(c.thrown)) << c.failure;
    EXPECT_EQ(second_request, "") << c.failure;  // the socket is shut down: nothing is sent
    EXPECT_THAT(second, StartsWith("send_message: send() failed")) << c.failure;
    // Compares 100 characters at most, to keep a failure message short when the reply is over a
    // megabyte.
    EXPECT_EQ(printed.substr(0, 100), "") << c.failure;  // a dropped reply is not shown either
  }
}

TEST(Exchange, WaitsOnThroughASignalWithinItsTimeOut) {
  em_test::Interrupter const interrupter;
  // Created on the thread that makes the requests and before the manager starts, which uses it to
  // choose the thread to interrupt.
  em_test::Thread_id const client;
  auto [ours, peer] = em_test::socket_pair();
  std::thread manager{[&interrupter, &client, &peer = peer] {
    em_test::read_message(peer.get());
    // The signal comes after the request was read and before the reply is written, so the client
    // still lacks its answer when it is interrupted.
    interrupter.interrupt(client);
    em_test::write_all(peer.get(), nul_joined({"1102\nOn\n1\n"}));
    em_test::read_message(peer.get());
    em_test::write_all(peer.get(), nul_joined({"1102\nOff\n0\n"}));
  }};
  std::string const first = result_of([fd = ours.get()] { return phase(fd); });
  std::string const second = result_of([fd = ours.get()] { return phase(fd); });
  manager.join();
  EXPECT_EQ(first, "On/1");
  EXPECT_EQ(second, "Off/0");
}

TEST(Exchange, DropsEveryReplyThatWaitsBeforeTheRequest) {
  // Each packet of a sequenced-packet socket is a read of its own: more late replies wait
  // than a bounded number of reads would take.
  int fds[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
  em_test::Fd ours{fds[0]};
  em_test::Fd peer{fds[1]};
  // Asks for a 4 MiB send buffer to hold many packets. The kernel may grant less, which is why the
  // number of packets sent is checked below.
  int const size = 1 << 22;
  ::setsockopt(peer.get(), SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  int late = 0;
  // MSG_DONTWAIT makes a full socket end the loop instead of blocking it. Each packet is three
  // bytes, "6\n" and its NUL.
  for (; late < 400 && ::send(peer.get(), "6\n", 3, MSG_DONTWAIT | MSG_NOSIGNAL) == 3; ++late) {
  }
  ASSERT_GT(late, 300) << "the socket holds too few packets to show it";
  std::thread manager{[&peer = peer] {
    std::array<char, 64> next{};
    ::recv(peer.get(), next.data(), next.size(), 0);
    ::send(peer.get(), "1102\nOff\n0\n", 12, MSG_NOSIGNAL);
  }};
  // If a single late packet survived, this would be a kFailed text and not the state sent after
  // the request.
  std::string const next = result_of([fd = ours.get()] { return phase(fd); });
  manager.join();
  EXPECT_EQ(next, "Off/0");
}

}  // namespace
}  // namespace ara::exec
