#include "ara/exec/exchange.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "em_test_support.h"

namespace ara::exec {
namespace {

using ::testing::StartsWith;

std::string nul_joined(std::initializer_list<char const*> messages) {
  std::string bytes;
  for (char const* m : messages)
    bytes.append(m).push_back('\0');
  return bytes;
}

/// Runs `exchange` with the replies already waiting on the socket; returns what it threw.
template <class Exchange>
std::string outcome(std::string const& replies, Exchange exchange) {
  auto [ours, peer] = em_test::socket_pair();
  em_test::write_all(peer.get(), replies);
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

std::string ack(int fd) {
  return std::to_string(
      to_number(message_send_receive_ack(fd, Message_set_state_request{"FG1", "On"}, 1000, nullptr, nullptr)));
}
std::string phase(int fd) {
  auto const r = message_send_receive<Message_get_phase_response>(fd, Message_get_phase_request{"FG1"}, 1000);
  return r.state + "/" + std::to_string(r.transition);
}
std::string simple(int fd) {
  message_send_receive_simple(fd, 2002, 1000, nullptr, nullptr);
  return "done";
}

TEST(Exchange, AcknowledgedRequestsFollowTheirReplies) {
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
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, ack), expected);
}

TEST(Exchange, ResponseRequestsDecodeTheLastReply) {
  std::pair<std::string, char const*> const cases[] = {
      {nul_joined({"100\n", "1102\nOn\n2\n"}), "On/2"},
      {nul_joined({"0\nbusy now\n"}), "internal: EM error response: busy now"},
      {nul_joined({"2\n"}), "invalid: EM error response: kInvalidArguments: 2"},
      {nul_joined({"6\n"}), "failed: EM error response: kFailed: 6"},
      {nul_joined({"10\n"}), "internal: deserialize(Message_get_phase_response): invalid message id: 10"},
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, phase), expected);
}

TEST(Exchange, SimpleRequestsAcceptOnlyAcknowledgements) {
  std::pair<std::string, char const*> const cases[] = {
      {nul_joined({"100\n"}), "done"},
      {nul_joined({"100\n", "0\nno reset\n"}), "internal: EM error response: no reset"},
      {nul_joined({"20\n"}), "internal: message_send_receive_simple: unexpected message id in the response: 20"},
  };
  for (auto const& [replies, expected] : cases)
    EXPECT_EQ(outcome(replies, simple), expected);
}

TEST(Exchange, AClosedConnectionIsNoAnswerExceptForTheSimpleForm) {
  for (auto exchange : {ack, phase}) {
    auto [ours, peer] = em_test::socket_pair();
    peer.reset();
    EXPECT_THROW(exchange(ours.get()), std::system_error);  // the request cannot even be sent
  }
  auto closing_peer = [](auto exchange) {
    auto [ours, peer] = em_test::socket_pair();
    std::thread manager{[&peer = peer] {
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
  EXPECT_EQ(closing_peer(simple), "done");
}

TEST(Exchange, SendsTheRequestTextOnTheWire) {
  auto [ours, peer] = em_test::socket_pair();
  em_test::write_all(peer.get(), nul_joined({"100\n"}));
  message_send_receive_ack(ours.get(), Message_set_state_request{"FG1", "On"}, 1000, nullptr, nullptr);
  em_test::write_all(peer.get(), nul_joined({"100\n"}));
  message_send_receive_simple(ours.get(), 2002, 1000, nullptr, nullptr);
  ours.reset();
  EXPECT_EQ(em_test::read_to_end(peer.get()), em_test::bytes("1001\nFG1\nOn\n\0"
                                                             "2002\n\0"));
}

TEST(Exchange, WaitsForTheWholeOfALongReply) {
  auto [ours, peer] = em_test::socket_pair();
  std::string const long_state(5000, 's');
  std::thread manager{[&peer = peer, &long_state] {
    em_test::read_message(peer.get());
    std::string const reply = "1102\n" + long_state + "\n3\n";
    em_test::write_all(peer.get(), reply.substr(0, 4096));
    em_test::write_all(peer.get(), reply.substr(4096) + '\0');
  }};
  testing::internal::CaptureStdout();
  auto const r = message_send_receive<Message_get_phase_response>(ours.get(), Message_get_phase_request{"FG"}, 5000);
  static_cast<void>(testing::internal::GetCapturedStdout());
  manager.join();
  EXPECT_EQ(r.state, long_state);
  EXPECT_EQ(r.transition, 3);
}

TEST(Exchange, DropsALateReplyBeforeTheNextRequest) {
  auto [ours, peer] = em_test::socket_pair();
  EXPECT_THROW(message_send_receive_ack(ours.get(), Message_set_state_request{"FG1", "On"}, 0, nullptr, nullptr),
               Execution_manager_timeout_error);
  EXPECT_EQ(em_test::read_message(peer.get()), "1001\nFG1\nOn\n");
  em_test::write_all(peer.get(), nul_joined({"6\n"}));  // the late reply to the request above
  std::thread manager{[&peer = peer] {
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nFG1\n");
    em_test::write_all(peer.get(), nul_joined({"1102\nOff\n0\n"}));
  }};
  EXPECT_EQ(phase(ours.get()), "Off/0");
  manager.join();
}

}  // namespace
}  // namespace ara::exec
