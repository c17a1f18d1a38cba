// A child forked while other threads use the clients, which then only exits (as after a
// failed exec), ends: it never waits on a lock that a thread of the parent held.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <vector>

#include "ara/exec/recovery_action_client.h"
#include "ara/exec/state_client.h"
#include "exec_test_fixture.h"

namespace {
bool in_forked_child = false;
}  // namespace

/// The leak check of a forked child would take what the parent's threads hold for leaked,
/// since their stacks are gone: it is left to the parent.
extern "C" int __lsan_is_turned_off();                                     // NOLINT(bugprone-reserved-identifier)
extern "C" int __lsan_is_turned_off() { return in_forked_child ? 1 : 0; }  // NOLINT(bugprone-reserved-identifier)

namespace ara::exec {
namespace {

using exec_test::Manager_test;

/// Whether `child` ends within 20 s (a hung one never does; a loaded machine may be slow);
/// a child that does not is killed.
bool ends(pid_t child) {
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds{20};
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (::waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status);
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, &status, 0);
  return false;
}

/// A client whose destructor runs at exit, in the parent and in every child.
Recovery_action_client& client_destroyed_at_exit() {
  static Recovery_action_client client;
  return client;
}

TEST_F(Manager_test, ChildrenForkedWhileThreadsUseTheClientsEndWhenTheyExit) {
  client_destroyed_at_exit().restart_instance("app");
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  threads.reserve(6);
#if ORVA_TEST_FLAVOUR == 2011
  StateClient state;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        auto posted = state.GetFunctionGroups();  // posts, and the worker runs it
        static_cast<void>(posted.GetResult());
      }
    });
  }
#endif
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        Recovery_action_client client;  // connects, asks, and closes
        client.restart_instance("app");
      }
    });
  }
  int hung = 0;
  for (int i = 0; i < 100; ++i) {
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      in_forked_child = true;
      std::exit(0);  // runs every exit handler and static destructor
    }
    if (!ends(child)) ++hung;
  }
  stop.store(true);
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(hung, 0);
}

}  // namespace
}  // namespace ara::exec
