// Clients that outlive a manager: a restart between two requests, a manager that closes
// after every answer, the descriptor limit while connecting again.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "ara/exec/execution_client.h"
#include "ara/exec/recovery_action_client.h"
#include "ara/exec/state_client.h"
#include "ara/exec/suspension_notify_client.h"
#include "exec_test_fixture.h"

namespace ara::exec {
namespace {

using exec_test::Socket_dir_test;

/// The stand-in manager on a thread, which a test can restart in the same folder.
class Restarted_manager : public Socket_dir_test {
 protected:
  void SetUp() override {
    Socket_dir_test::SetUp();
    start();
  }
  void TearDown() override { end(); }

  void start() {
    ara::exec::FunctionGroup group{"MachineFG"};
    group.add_state(std::make_unique<ara::exec::FunctionGroupState>("Off", nullptr));
    group.add_state(std::make_unique<ara::exec::FunctionGroupState>("On", nullptr));
    group.set_current_state("Off");
    std::vector<ara::exec::FunctionGroup> groups;
    groups.push_back(std::move(group));
    manager = std::make_unique<orva::platform::Exec_manager>(dir.path(), std::move(groups));
    serving = std::thread{[this] { manager->run(); }};
  }
  void end() {
    manager->stop();
    serving.join();
    manager.reset();  // closes every client's connection
  }
  void restart() {
    end();
    start();
  }

  std::unique_ptr<orva::platform::Exec_manager> manager;
  std::thread serving;
};

#if ORVA_TEST_FLAVOUR == 2011
bool report(ExecutionClient const& client, ExecutionState state) {
  return client.ReportExecutionState(state).HasValue();
}
bool groups_known(StateClient const& client) { return client.GetFunctionGroups().GetResult().HasValue(); }
#else
bool report(ExecutionClient& client, ExecutionState state) {
  return client.ReportExecutionState(state) == ExecutionReturnType::kSuccess;
}
bool groups_known(StateClient& client) {
  std::vector<std::string> groups;
  return client.GetFunctionGroups(groups) == StateReturnType::kSuccess && groups.size() == 1;
}
#endif

bool recovered(Recovery_action_client& client) {
  try {
    client.restart_instance("app");
    client.reset_platform(10000);
    return true;
  } catch (std::exception const& e) {
    ADD_FAILURE() << e.what();
    return false;
  }
}

TEST_F(Restarted_manager, EveryClientsFirstRequestAfterARestartSucceeds) {
  ExecutionClient execution;
  StateClient state;
  Recovery_action_client recovery;
  Suspension_notify_client suspension;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    EXPECT_TRUE(report(execution, ExecutionState::kRunning));
    EXPECT_TRUE(groups_known(state));
    EXPECT_TRUE(recovered(recovery));
    EXPECT_TRUE(suspension.supervision_deactivation());
    EXPECT_TRUE(suspension.confirm_supervision_deactivation(Deactivation_status{1}));
    EXPECT_TRUE(report(execution, ExecutionState::kTerminating));
    restart();
  }
}

/// A manager on a raw listener that answers one request per connection with "100" and
/// closes, so that the next request finds a connection the manager has left. Hellos are
/// read and not answered.
class Closing_manager {
 public:
  explicit Closing_manager(em_test::Fd listener) : m_listener{std::move(listener)}, m_thread{[this] { serve(); }} {}
  ~Closing_manager() {
    m_stop.store(true);
    m_thread.join();
  }
  Closing_manager(Closing_manager const&) = delete;
  Closing_manager& operator=(Closing_manager const&) = delete;

  int answered() const { return m_answered.load(); }

 private:
  void serve() {
    while (!m_stop.load()) {
      pollfd entry{m_listener.get(), POLLIN, 0};
      if (::poll(&entry, 1, 50) <= 0) continue;
      em_test::Fd peer = em_test::accept_one(m_listener);
      std::string request = em_test::read_message(peer.get());
      while (request.rfind("4000\n", 0) == 0)
        request = em_test::read_message(peer.get());
      if (request.empty()) continue;
      m_answered.fetch_add(1);  // before the answer, which may be the last one the test waits for
      em_test::write_all(peer.get(), em_test::bytes("100\n\0"));
    }
  }

  em_test::Fd m_listener;
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_answered{0};
  std::thread m_thread;
};

using Closing_peer = Socket_dir_test;

TEST_F(Closing_peer, EightThreadsOnOneClientLoseNoRequest) {
  Closing_manager manager{listen("recovery_action_client.0.sock")};
  Recovery_action_client client;
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kEach; ++i) {
        try {
          client.restart_instance("app");
        } catch (std::exception const&) {
          failed.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(manager.answered(), kThreads * kEach);
}

#if ORVA_TEST_FLAVOUR == 2011
TEST_F(Closing_peer, EightThreadsReportingOnOneExecutionClientLoseNoReport) {
  Closing_manager manager{listen("execution_client.0.sock")};
  ExecutionClient client;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  threads.reserve(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 30; ++i) {
        if (!client.ReportExecutionState(ExecutionState::kRunning)) failed.fetch_add(1);
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(manager.answered(), 8 * 30);
}
#endif

TEST_F(Closing_peer, AManagerThatClosesEveryConnectionAtOnceFailsARequestAfterOneMoreTry) {
  em_test::Fd listener = listen("execution_client.0.sock");
  ExecutionClient client;
  em_test::accept_one(listener);  // the connection of the constructor, closed at once
  std::atomic<int> accepted{1};
  std::atomic<bool> stop{false};
  std::thread manager{[&] {
    while (!stop.load()) {
      pollfd entry{listener.get(), POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) {
        em_test::accept_one(listener);
        accepted.fetch_add(1);
      }
    }
  }};
  // The report meets the closed connection, connects again once, and meets the next close.
#if ORVA_TEST_FLAVOUR == 2011
  EXPECT_FALSE(client.ReportExecutionState(ExecutionState::kRunning));  // no answer can have come
#else
  static_cast<void>(client.ReportExecutionState(ExecutionState::kRunning));  // sent without an answer
#endif
  std::this_thread::sleep_for(std::chrono::milliseconds{100});  // room for a further connection
  stop.store(true);
  manager.join();
  EXPECT_LE(accepted.load(), 2);
}

/// Lowers the descriptor limit so that every descriptor the process may have is open.
void use_every_descriptor() {
  int const highest = ::open("/dev/null", O_RDONLY | O_CLOEXEC);  // the lowest free number
  rlimit const limit{static_cast<rlim_t>(highest + 64), static_cast<rlim_t>(highest + 64)};
  ::close(highest);
  if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) std::_Exit(3);
  while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
  }
}

TEST_F(Closing_peer, ConnectsAgainAtTheDescriptorLimit) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the undefined-behaviour checks need a descriptor to look at memory";
#endif
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No thread of this test runs here: the child only connects, fills the table and asks.
    int failures = 0;
    try {
      Recovery_action_client client;
      use_every_descriptor();
      for (int i = 0; i < 3; ++i) {
        try {
          client.restart_instance("app");
        } catch (std::exception const& e) {
          std::fprintf(stderr, "request %d: %s\n", i, e.what());  // NOLINT(cppcoreguidelines-pro-type-vararg)
          ++failures;
        }
      }
    } catch (...) {
      std::_Exit(2);
    }
    std::_Exit(failures);
  }
  // Each request on a connection of its own, closed after the answer, until the child ends.
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    pollfd entry{listener.get(), POLLIN, 0};
    if (::poll(&entry, 1, 20) <= 0) continue;
    em_test::Fd peer = em_test::accept_one(listener);
    if (em_test::read_message(peer.get()) != "2000\napp\n") continue;
    em_test::write_all(peer.get(), em_test::bytes("100\n\0"));
    em_test::wait_taken(peer.get());
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "requests that failed";
}

}  // namespace
}  // namespace ara::exec
