#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "ara/exec/function_group_state_notify.h"
#include "ara/exec/state_client.h"
#include "exec_test_fixture.h"

namespace ara::exec {
namespace {

using exec_test::Manager_test;
using exec_test::Socket_dir_test;
using ::testing::ElementsAre;

template <class T>
int code_of(Exec_future<T>& future) {
  auto result = future.GetResult();
  return result ? 0 : result.Error().Value();
}
template <class T>
int code_of(Exec_future<T>&& future) {
  return code_of(future);
}

template <class T>
bool ready_at_once(Exec_future<T> const& future) {
  return future.wait_for(std::chrono::seconds{0}) == std::future_status::ready;
}

TEST_F(Manager_test, ChangesAStateAndAnnouncesIt) {
  Function_group_state_notify notifications;
  notifications.request_event("MachineFG");
  StateClient client;
  FunctionGroup machine{"MachineFG"};
  FunctionGroupState running{"Running", &machine};

  auto before = client.GetState(machine).get();
  ASSERT_TRUE(before);
  EXPECT_EQ(before.Value().function_group, "MachineFG");
  EXPECT_EQ(before.Value().state, "Startup");
  EXPECT_EQ(code_of(*std::make_unique<Exec_future<void>>(client.SetState(running))), 0);
  EXPECT_EQ(client.GetState(machine).get().Value().state, "Running");

  ASSERT_TRUE(notifications.wait_for_event(5000));
  Function_group_state_info const event = notifications.get_event();
  EXPECT_EQ(event.function_group, "MachineFG");
  EXPECT_EQ(event.state, "Running");

  EXPECT_THAT(client.GetFunctionGroups().get().Value(), ElementsAre("MachineFG", "Lights"));
  EXPECT_THAT(client.GetFunctionGroupStates("Lights").get().Value(), ElementsAre("Off", "On"));
  auto error = client.GetExecutionError(machine).get();
  ASSERT_TRUE(error);
  EXPECT_EQ(error.Value().function_group.meta_model_identifier(), "MachineFG");
  EXPECT_EQ(error.Value().function_group.get_state_transition_phase(), 1);
  EXPECT_TRUE(client.GetInitialMachineStateTransitionResult().get());
  EXPECT_TRUE(client.suspend_system());

  FunctionGroupState unknown{"Flying", &machine};
  auto refused = client.SetState(unknown);
  EXPECT_EQ(code_of(refused), 2);
}

TEST_F(Manager_test, RunsRequestsFromManyThreadsInTurn) {
  StateClient client;
  FunctionGroup lights{"Lights"};
  FunctionGroupState on{"On", &lights};
  std::vector<std::thread> callers;
  std::vector<int> codes(8, -1);
  callers.reserve(codes.size());
  for (int& code : codes) {
    callers.emplace_back([&] {
      auto set = client.SetState(on);
      auto get = client.GetState(lights);
      code = code_of(set) + (get.get().Value().state == "On" ? 0 : 100);
    });
  }
  for (auto& caller : callers)
    caller.join();
  EXPECT_THAT(codes, ::testing::Each(0));
}

TEST_F(Manager_test, ARequestOutlivesItsClient) {
  Exec_future<std::vector<std::string>> groups;
  {
    StateClient client;
    groups = client.GetFunctionGroups();
  }
  auto result = groups.get();
  ASSERT_TRUE(result);
  EXPECT_THAT(result.Value(), ElementsAre("MachineFG", "Lights"));
}

using State_client = Socket_dir_test;

TEST_F(State_client, AFailedConnectionAnswersEveryRequestAtOnce) {
  StateClient client;  // nobody listens
  FunctionGroup machine{"MachineFG"};
  FunctionGroupState on{"On", &machine};
  auto get = client.GetState(machine);
  auto set = client.SetState(on);
  auto groups = client.GetFunctionGroups();
  auto states = client.GetFunctionGroupStates("MachineFG");
  auto initial = client.GetInitialMachineStateTransitionResult();
  auto error = client.GetExecutionError(machine);
  EXPECT_TRUE(ready_at_once(get) && ready_at_once(set) && ready_at_once(groups) && ready_at_once(states) &&
              ready_at_once(initial) && ready_at_once(error));
  for (int code : {code_of(get), code_of(set), code_of(groups), code_of(states), code_of(initial), code_of(error)}) {
    EXPECT_EQ(code, 3);
  }
  EXPECT_FALSE(client.suspend_system());
}

TEST_F(State_client, RefusesNamesTheManagerWouldMisread) {
  em_test::Fd listener = listen("state_client.0.sock");
  {
    StateClient client;
    FunctionGroup nameless{""};
    FunctionGroup two_words{"A B"};
    FunctionGroupState empty_state{"", &two_words};
    FunctionGroupState in_nameless{"On", &nameless};
    FunctionGroupState in_two_words{"On", &two_words};
    FunctionGroupState orphan{"On", nullptr};
    FunctionGroupState two_word_state{"On 2002", &nameless};
    auto get_nameless = client.GetState(nameless);
    auto get_two_words = client.GetState(two_words);
    auto set_empty = client.SetState(empty_state);
    auto set_in_nameless = client.SetState(in_nameless);
    auto set_in_two_words = client.SetState(in_two_words);
    auto set_orphan = client.SetState(orphan);
    auto set_two_word_state = client.SetState(two_word_state);
    auto states = client.GetFunctionGroupStates("A\nB");
    for (int code : {code_of(get_nameless), code_of(get_two_words), code_of(set_empty), code_of(set_in_nameless),
                     code_of(set_in_two_words), code_of(set_orphan), code_of(set_two_word_state), code_of(states)}) {
      EXPECT_EQ(code, 2);
    }
  }
  em_test::Fd peer = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(peer.get()), "");
}

TEST_F(State_client, ExitsAtOnceWhileARequestWaitsForItsAnswer) {
  em_test::Fd listener = listen("state_client.0.sock");
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, whatever ran before
  EXPECT_EXIT(
      {
        StateClient client;
        em_test::Fd peer = em_test::accept_one(listener);
        auto queued = client.GetFunctionGroups();
        auto behind = client.GetFunctionGroupStates("MachineFG");
        em_test::read_message(peer.get());  // the worker is inside the first exchange now
        dir.remove();                       // the child's own folder: it ends without destructors
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

/// The process's virtual size in bytes.
std::size_t virtual_size() {
  std::size_t pages = 0;
  std::ifstream{"/proc/self/statm"} >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

/// Run in a child process: 0 when a request whose worker cannot start raises and leaves
/// nothing behind, and the next request is served.
int worker_start_failure_outcome(em_test::Fd const& listener) {
  StateClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  rlimit saved{};
  ::getrlimit(RLIMIT_AS, &saved);
  rlimit tight = saved;
  tight.rlim_cur = virtual_size() + (2U << 20U);  // no room for a thread's stack
  ::setrlimit(RLIMIT_AS, &tight);
  bool raised = false;
  try {
    static_cast<void>(client.GetFunctionGroups());
  } catch (std::system_error const&) {
    raised = true;
  }
  ::setrlimit(RLIMIT_AS, &saved);
  em_test::write_all(peer.get(), em_test::bytes("1103\nA%\n\0"));
  auto groups = client.GetFunctionGroups().get();
  bool const served = groups && groups.Value() == std::vector<std::string>{"A"};
  pollfd more{peer.get(), POLLIN, 0};
  bool const one_request = em_test::read_message(peer.get()) == "1003\n" && ::poll(&more, 1, 0) == 0;
  return raised && served && one_request ? 0 : 1;
}

TEST_F(State_client, ARequestWhoseWorkerCannotStartRaisesAndTheNextTriesAgain) {
  em_test::Fd listener = listen("state_client.0.sock");
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, whatever ran before
  EXPECT_EXIT(
      {
        int const outcome = worker_start_failure_outcome(listener);
        dir.remove();  // the child's own folder: it ends without destructors
        std::exit(outcome);
      },
      ::testing::ExitedWithCode(0), "");
}

/// Run in a child process: a change that the manager reports in progress only while the
/// process exits is not polled on during the exit; its promise breaks at once.
int in_progress_during_exit_outcome(em_test::Fd const& listener) {
  static int peer = -1;
  static Exec_future<void>* change = nullptr;
  // Registered before the worker exists, so this runs after the worker's end at exit.
  std::atexit([] {
    em_test::write_all(peer, em_test::bytes("20\n\0"));
    bool const broken = change->wait_for(std::chrono::seconds{5}) == std::future_status::ready;
    std::_Exit(broken ? 0 : 1);
  });
  StateClient client;
  peer = em_test::accept_one(listener).release();
  FunctionGroup machine{"MachineFG"};
  FunctionGroupState on{"On", &machine};
  change = new Exec_future<void>{client.SetState(on)};  // lives to the end
  em_test::read_message(peer);                          // the worker waits for the answer now
  return 0;
}

TEST_F(State_client, AChangeInProgressWhileTheProcessExitsIsDropped) {
  em_test::Fd listener = listen("state_client.0.sock");
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a child of its own, whatever ran before
  EXPECT_EXIT(
      {
        int const outcome = in_progress_during_exit_outcome(listener);
        dir.remove();  // the child's own folder: it ends without destructors
        std::exit(outcome);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(State_client, PollsAChangeInProgressUntilItIsDone) {
  em_test::Fd listener = listen("state_client.0.sock");
  StateClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  FunctionGroup machine{"MachineFG"};
  FunctionGroupState on{"On", &machine};
  struct Case {
    std::vector<char const*> replies;
    int code;
  };
  // An already-in-state reply to a poll is no longer the request's own outcome.
  Case const cases[] = {{{"20\n", "20\n", "100\n"}, 0}, {{"20\n", "10\n"}, 1}, {{"20\n", "5\n"}, 5}};
  for (Case const& c : cases) {
    std::vector<std::string> requests;
    std::thread manager{[&] {
      for (char const* reply : c.replies) {
        requests.push_back(em_test::read_message(peer.get()));
        em_test::write_all(peer.get(), std::string{reply} + '\0');
      }
    }};
    auto set = client.SetState(on);
    EXPECT_EQ(code_of(set), c.code) << c.replies.back();
    manager.join();
    std::vector<std::string> expected{"1001\nMachineFG\nOn\n"};
    expected.resize(c.replies.size(), "1007\nMachineFG\nOn\n");
    EXPECT_EQ(requests, expected) << c.replies.back();
  }
}

TEST_F(State_client, MapsErrorRepliesPerRequest) {
  em_test::Fd listener = listen("state_client.0.sock");
  StateClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  FunctionGroup machine{"MachineFG"};
  FunctionGroupState on{"On", &machine};
  struct Case {
    char const* reply;
    std::function<int()> request;
    int code;
  };
  Case const cases[] = {
      {"10\n", [&] { return code_of(client.SetState(on)); }, 10},
      {"5\n", [&] { return code_of(client.SetState(on)); }, 5},
      {"2\n", [&] { return code_of(client.GetState(machine)); }, 2},
      {"6\n", [&] { return code_of(client.GetState(machine)); }, 1},
      {"2\n", [&] { return code_of(client.GetExecutionError(machine)); }, 3},
      {"6\n", [&] { return code_of(client.GetExecutionError(machine)); }, 6},
      {"20\n", [&] { return code_of(client.GetInitialMachineStateTransitionResult()); }, 0},
      {"6\n", [&] { return code_of(client.GetInitialMachineStateTransitionResult()); }, 6},
      {"0\nbusy\n", [&] { return code_of(client.GetFunctionGroups()); }, 1},
  };
  for (Case const& c : cases) {
    std::thread manager{[&] {
      em_test::read_message(peer.get());
      em_test::write_all(peer.get(), std::string{c.reply} + '\0');
    }};
    EXPECT_EQ(c.request(), c.code) << c.reply;
    manager.join();
  }
}

TEST_F(State_client, ARefusedReplyLeavesNothingForTheNextRequest) {
  em_test::Fd listener = listen("state_client.0.sock");
  StateClient client;
  em_test::Fd peer = em_test::accept_one(listener);
  std::thread manager{[&] {
    EXPECT_EQ(em_test::read_message(peer.get()), "1002\nX\n");
    em_test::write_all(peer.get(), "1102\n" + std::string((1U << 20U) + 4096U, 's') + "\n0\n" + '\0');
    EXPECT_EQ(em_test::read_message(peer.get()), "1001\nY\nOn\n");
    em_test::write_all(peer.get(), em_test::bytes("100\n\0"));
  }};
  FunctionGroup x{"X"};
  FunctionGroup y{"Y"};
  FunctionGroupState on{"On", &y};
  EXPECT_EQ(code_of(client.GetState(x)), 1);
  EXPECT_EQ(code_of(client.SetState(on)), 0);
  manager.join();
}

}  // namespace
}  // namespace ara::exec
