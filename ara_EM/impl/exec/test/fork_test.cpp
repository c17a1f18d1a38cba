// A child forked while other threads use the clients, which then only exits (as after a
// failed exec), ends: it never waits on a lock that a thread of the parent held.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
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
bool ends(pid_t child, std::chrono::seconds limit = std::chrono::seconds{20}) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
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

#if ORVA_TEST_FLAVOUR == 2011
/// Set in a fresh copy of this program, which forks once while its first requests are posted.
constexpr char const* kFirstPostsAtFork = "ORVA_TEST_FIRST_POSTS_AT_FORK";

std::atomic<bool> fork_begun{false};
/// Registered before the worker exists, so it runs after every handler that the library has
/// registered by then: the first requests are posted between the fork's handlers and the fork.
void post_while_forking() {
  if (fork_begun.exchange(true)) return;
  std::this_thread::sleep_for(std::chrono::milliseconds{2});
}

TEST_F(Manager_test, ForksOnceWhileTheFirstRequestsArePosted) {
  if (std::getenv(kFirstPostsAtFork) == nullptr) GTEST_SKIP() << "runs in a fresh process for the test below";
  StateClient state;
  ASSERT_EQ(::pthread_atfork(post_while_forking, nullptr, nullptr), 0);
  std::atomic<bool> forked{false};
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      while (!fork_begun.load())
        std::this_thread::yield();
      while (!forked.load())
        static_cast<void>(state.GetFunctionGroups());  // the tasks left at the end are dropped at exit
    });
  }
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    in_forked_child = true;
    std::exit(0);
  }
  forked.store(true);
  EXPECT_TRUE(ends(child, std::chrono::seconds{10}));
  for (std::thread& thread : threads)
    thread.join();
}

TEST_F(Manager_test, AChildForkedWhileTheFirstRequestsArePostedEndsWhenItExits) {
  std::string const program = std::filesystem::read_symlink("/proc/self/exe");
  std::string const command = std::string{kFirstPostsAtFork} + "=1 " + ORVA_TEST_EMULATOR + " '" + program +
                              "' --gtest_filter=Manager_test.ForksOnceWhileTheFirstRequestsArePosted >/dev/null 2>&1";
  int failed = 0;
  for (int run = 0; run < 12; ++run) {
    if (std::system(command.c_str()) != 0) ++failed;  // NOLINT(cert-env33-c): the test's own program
  }
  EXPECT_EQ(failed, 0) << "of 12 fresh processes";
}
#endif

}  // namespace
}  // namespace ara::exec
