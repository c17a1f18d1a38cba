#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/exec/execution_client.h"
#include "ara/exec/state_client.h"
#include "exec_test_fixture.h"

namespace ara::exec {
namespace {

using exec_test::Manager_test;
using exec_test::Socket_dir_test;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(Manager_test, AsksAndChangesStatesOnTheCallersThread) {
  StateClient client;
  std::string state = "stale";
  EXPECT_EQ(client.GetState("MachineFG", state), StateReturnType::kSuccess);
  EXPECT_EQ(state, "Startup");
  EXPECT_EQ(client.SetState("MachineFG", "Running"), StateReturnType::kSuccess);
  Function_group_state_transition transition = 9;
  EXPECT_EQ(client.GetState("MachineFG", state, transition), StateReturnType::kSuccess);
  EXPECT_EQ(state, "Running");
  EXPECT_EQ(transition, 0);
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(client.GetFunctionGroups(names), StateReturnType::kSuccess);
  EXPECT_THAT(names, ElementsAre("MachineFG", "Lights"));
  EXPECT_EQ(client.GetFunctionGroupStates("Lights", names), StateReturnType::kSuccess);
  EXPECT_THAT(names, ElementsAre("Off", "On"));
  EXPECT_TRUE(client.suspend_system());

  EXPECT_EQ(client.GetState("Nowhere", state), StateReturnType::kGeneralError);
  EXPECT_EQ(state, "");
  state = "kept";
  EXPECT_EQ(client.GetState("Nowhere", state, transition), StateReturnType::kGeneralError);
  EXPECT_EQ(state, "kept");
  EXPECT_EQ(client.SetState("Machine FG", "Running"), StateReturnType::kGeneralError);
}

using State_client = Socket_dir_test;

TEST_F(State_client, TakesInProgressAsDoneAndRefusesTwoWordNames) {
  exec_test::Scripted_manager manager{listen("state_client.0.sock"),
                                      {em_test::bytes("20\n\0"), em_test::bytes("1103\n\n\0")}};
  {
    StateClient client;
    EXPECT_EQ(client.SetState("MachineFG", "On"), StateReturnType::kSuccess);
    EXPECT_EQ(client.SetState("A B", "On"), StateReturnType::kGeneralError);
    std::vector<std::string> groups{"stale"};
    EXPECT_EQ(client.GetFunctionGroups(groups), StateReturnType::kSuccess);
    EXPECT_THAT(groups, IsEmpty());
  }
  EXPECT_THAT(manager.finish(), ElementsAre("1:1001\nMachineFG\nOn\n", "1:1003\n"));
}

TEST_F(State_client, ARequestInterruptedByASignalStillTakesItsOwnReply) {
  em_test::Interrupter const interrupter;
  em_test::Thread_id const caller;
  em_test::Fd listener = listen("state_client.0.sock");
  StateClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  std::thread manager{[&] {
    EXPECT_EQ(em_test::read_message(peer.get()), "1000\nX\n");
    interrupter.interrupt(caller);
    em_test::write_all(peer.get(), em_test::bytes("1100\nstate-of-X\n\0"));
    EXPECT_EQ(em_test::read_message(peer.get()), "1000\nY\n");
    em_test::write_all(peer.get(), em_test::bytes("1100\nstate-of-Y\n\0"));
  }};
  std::string state;
  EXPECT_EQ(client.GetState("X", state), StateReturnType::kSuccess);
  EXPECT_EQ(state, "state-of-X");
  EXPECT_EQ(client.GetState("Y", state), StateReturnType::kSuccess);
  EXPECT_EQ(state, "state-of-Y");
  manager.join();
}

TEST_F(State_client, ThrowsWhenItCannotConnect) { EXPECT_THROW(StateClient{}, std::system_error); }

using Report_state = Socket_dir_test;

TEST_F(Report_state, SendsWithoutWaiting) {
  em_test::Fd listener = listen("execution_client.0.sock");
  {
    ExecutionClient client;
    EXPECT_EQ(client.ReportExecutionState(ExecutionState::kRunning), ExecutionReturnType::kSuccess);
  }
  em_test::Fd peer = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(peer.get()), em_test::bytes("4000\ntest_app\n\0"
                                                             "4001\n0\n\0"));
}

}  // namespace
}  // namespace ara::exec
