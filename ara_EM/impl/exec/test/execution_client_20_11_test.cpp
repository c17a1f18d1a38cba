/*
 * Checks how ExecutionClient turns a manager's replies into results, with the test playing the
 * manager's side of the socket. The listener has to exist before the client, whose constructor
 * connects and sends a hello; reports then follow on that connection as text messages ended by a
 * zero byte. The last test needs no socket and checks the error domain behind the codes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/exec/exec_error_domain.h"
#include "ara/exec/execution_client.h"
#include "exec_test_fixture.h"

namespace ara::exec {
namespace {

using Report_state = exec_test::Socket_dir_test;

/// The code that a report gets when the manager answers `reply` (nullptr: closes instead).
int report_answered_by(em_test::Fd const& listener, char const* reply) {
  ExecutionClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  // The report blocks until its answer comes, so the manager's side needs a thread of its own.
  std::thread manager{[&peer, reply] {
    em_test::read_message(peer.get());  // hello
    EXPECT_EQ(em_test::read_message(peer.get()), "4001\n0\n");
    if (reply == nullptr) {
      peer.reset();
    } else {
      // A char const* ends at its first zero byte, so the terminator that ends the message is
      // added here.
      em_test::write_all(peer.get(), std::string{reply} + '\0');
    }
  }};
  auto const result = client.ReportExecutionState(ExecutionState::kRunning);
  manager.join();
  if (result) return 0;
  EXPECT_EQ(result.Error().Domain(), GetExecErrorDomain());
  return result.Error().Value();
}

TEST_F(Report_state, MapsTheAnswersToCodes) {
  em_test::Fd listener = listen("execution_client.0.sock");
  // Of the failing replies only "2" keeps its number; 6, 10, 0 with a text and 77 all become 1.
  std::pair<char const*, int> const cases[] = {
      {"100\n", 0}, {"20\n", 0}, {nullptr, 0},  // a manager may close when a process reports
      {"2\n", 2},   {"6\n", 1},  {"10\n", 1},  {"0\nno\n", 1}, {"77\n", 1},
  };
  for (auto const& [reply, code] : cases)
    EXPECT_EQ(report_answered_by(listener, reply), code) << (reply ? reply : "close");
}

TEST_F(Report_state, ASocketFailureIsACommunicationError) {
  em_test::Fd listener = listen("execution_client.0.sock");
  ExecutionClient client;
  em_test::accept_one(listener);  // accepted and closed, and nobody to connect to again
  listener.reset();
  auto const result = client.ReportExecutionState(ExecutionState::kTerminating);
  ASSERT_FALSE(result);
  // Not the general 1 of the other failures: a lost socket has a code of its own.
  EXPECT_EQ(result.Error().Value(), 3);
}

TEST_F(Report_state, AnAcknowledgedHelloIsNoAnswerToTheFirstReport) {
  em_test::Fd listener = listen("execution_client.0.sock");
  ExecutionClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_message(peer.get()), "4000\ntest_app\n");
  // Sent before any report, so it is already waiting when the first one looks for its answer.
  // Taken for that answer, it would make the refused report succeed and leave the "2" to the next.
  em_test::write_all(peer.get(), em_test::bytes("100\n\0"));  // waits for the client now
  std::thread manager{[&peer] {
    EXPECT_EQ(em_test::read_message(peer.get()), "4001\n7\n");
    em_test::write_all(peer.get(), em_test::bytes("2\n\0"));
    EXPECT_EQ(em_test::read_message(peer.get()), "4001\n0\n");
    em_test::write_all(peer.get(), em_test::bytes("100\n\0"));
  }};
  // The client passes the 7 on unchecked; the refusal comes from the manager's "2".
  auto const refused = client.ReportExecutionState(static_cast<ExecutionState>(7));
  auto const taken = client.ReportExecutionState(ExecutionState::kRunning);
  manager.join();
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.Error().Value(), 2);  // kInvalidArguments
  EXPECT_TRUE(taken);
}

TEST_F(Report_state, ATimedOutReportIsFollowedByANewConnectionThatSaysHelloFirst) {
  // One reply for each message: hello and report on connection 1, both unanswered, then a hello,
  // also unanswered, and the report that gets "100" on connection 2.
  exec_test::Scripted_manager manager{listen("execution_client.0.sock"), {"", "", "", em_test::bytes("100\n\0")}};
  {
    // The client must be gone before finish(), which joins a thread that reads until the client
    // closes.
    ExecutionClient client;
    EXPECT_EQ(client.ReportExecutionState(ExecutionState::kRunning).Error().Value(), 1);  // time-out
    EXPECT_TRUE(client.ReportExecutionState(ExecutionState::kTerminating));
  }
  EXPECT_THAT(manager.finish(),
              ::testing::ElementsAre("1:4000\ntest_app\n", "1:4001\n0\n", "2:4000\ntest_app\n", "2:4001\n1\n"));
}

TEST(Exec_error_domain, NamesItsCodes) {
  tovo::core::ErrorDomain const& domain = GetExecErrorDomain();
  EXPECT_EQ(domain.Id(), 0x8000000000000202ULL);
  EXPECT_STREQ(domain.Name(), "Exec");
  EXPECT_STREQ(domain.Message(0), "Success");
  EXPECT_STREQ(domain.Message(3), "Socket communication error!");
  EXPECT_STREQ(domain.Message(12), "DeterministicClient time stamp information is not available");
  // 13 lies just past the last known code and -1 below the first.
  EXPECT_STREQ(domain.Message(13), "Unknown error!");
  EXPECT_STREQ(domain.Message(-1), "Unknown error!");
  // Without the flag, a call that throws nothing would skip the checks in the handler and pass.
  bool thrown = false;
  try {
    tovo::core::Error_code{5, domain, 7}.ThrowAsException();
  } catch (ExecException const& e) {
    thrown = true;
    EXPECT_EQ(e.Error().Value(), 5);
    EXPECT_EQ(e.Error().SupportData(), 7);
    EXPECT_STREQ(e.what(), "Transition to the requested Function Group state was cancelled by a newer request");
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace ara::exec
