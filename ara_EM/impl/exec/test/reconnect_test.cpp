// Clients that outlive a manager: a restart between two requests, a manager that closes
// after every answer, the descriptor limit while connecting again.

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ara/exec/em_errors.h"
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

/// What a scripted manager in another process does with one request.
enum class Move : char {
  answer = 'a',            // reads it whole and answers
  answer_and_close = 'c',  // reads it whole, answers and closes
  take_and_close = 't',    // reads it whole and closes without an answer: it may have been done
  half_and_close = 'h',    // reads a part of it and closes
  close_at_once = 'x',     // closes the connection as soon as it is accepted
};

/// A manager in a process of its own on a raw listener. It makes the moves of `script`
/// in turn (the last one from then on), answers a request for an instance whose name
/// begins with 'f' with error reply 6 and any other with 100, and tells the test each
/// request that it read whole and each that it answered.
class Manager_process {
 public:
  Manager_process(em_test::Fd listener, std::string const& script) {
    int report[2];
    int stop[2];
    if (::pipe(report) != 0 || ::pipe(stop) != 0) throw std::runtime_error{"pipe failed"};
    m_child = ::fork();
    if (m_child < 0) throw std::runtime_error{"fork failed"};
    if (m_child == 0) {
      ::close(report[0]);
      ::close(stop[1]);
      serve(listener, script, report[1], stop[0]);
      std::_Exit(0);
    }
    ::close(report[1]);
    ::close(stop[0]);
    m_report.reset(report[0]);
    m_stop.reset(stop[1]);
  }
  ~Manager_process() { finish(); }  // after the clients are gone: the manager waits on them
  Manager_process(Manager_process const&) = delete;
  Manager_process& operator=(Manager_process const&) = delete;

  /// Ends the manager; then the requests that it read whole and those that it answered.
  void finish() {
    if (m_child <= 0) return;
    m_stop.reset();
    std::string const lines = em_test::read_to_end(m_report.get());
    int status = 0;
    ::waitpid(m_child, &status, 0);
    m_child = -1;
    std::istringstream in{lines};
    for (std::string kind, name; in >> kind >> name;) {
      (kind == "taken" ? taken : answered).push_back(name);
    }
  }

  std::vector<std::string> taken;
  std::vector<std::string> answered;

 private:
  static void serve(em_test::Fd const& listener, std::string const& script, int report, int stop) {
    std::size_t next = 0;
    auto const move = [&] { return static_cast<Move>(script[std::min(next++, script.size() - 1)]); };
    auto const tell = [report](char const* kind, std::string const& request) {
      std::string const name = request.substr(request.find('\n') + 1);
      std::string const line = std::string{kind} + " " + name.substr(0, name.find('\n')) + "\n";
      static_cast<void>(::write(report, line.data(), line.size()));
    };
    while (true) {
      pollfd entries[2] = {{listener.get(), POLLIN, 0}, {stop, POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0) continue;
      if (entries[1].revents != 0) return;
      em_test::Fd peer = em_test::accept_one(listener);
      for (bool open = true; open;) {
        Move const now = move();
        if (now == Move::close_at_once) break;
        if (now == Move::half_and_close) {
          char part[3];
          static_cast<void>(::read(peer.get(), part, sizeof part));
          break;
        }
        std::string request = em_test::read_message(peer.get());
        while (request.rfind("4000\n", 0) == 0)
          request = em_test::read_message(peer.get());
        if (request.empty()) break;
        tell("taken", request);
        if (now == Move::take_and_close) break;
        bool const fails = request.find("\nf") != std::string::npos;
        em_test::write_all(peer.get(), fails ? em_test::bytes("6\n\0") : em_test::bytes("100\n\0"));
        tell("answered", request);
        open = now == Move::answer;
      }
    }
  }

  pid_t m_child{-1};
  em_test::Fd m_report;
  em_test::Fd m_stop;
};

using Manager_in_another_process = Socket_dir_test;

/// How one request ended for the client.
enum class Outcome { done, failed_reply, closed, other };
Outcome restart(Recovery_action_client& client, std::string const& name) {
  try {
    client.restart_instance(name);
    return Outcome::done;
  } catch (Execution_manager_failed_error const&) {
    return Outcome::failed_reply;
  } catch (Execution_manager_closed_error const&) {
    return Outcome::closed;
  } catch (std::exception const&) {
    return Outcome::other;
  }
}

TEST_F(Manager_in_another_process, SendsARequestAgainOnlyWhenTheManagerNeverTookItWhole) {
  struct Case {
    char const* script;
    Outcome outcome;
    int connections_taken;  // how often the request reached a manager whole
  };
  for (Case const c : {Case{"xa", Outcome::done, 1}, Case{"ha", Outcome::done, 1}, Case{"ta", Outcome::closed, 1},
                       Case{"xx", Outcome::other, 0}, Case{"hh", Outcome::other, 0}, Case{"xh", Outcome::other, 0},
                       Case{"ca", Outcome::done, 1}}) {
    SCOPED_TRACE(c.script);
    Manager_process manager{listen("recovery_action_client.0.sock"), std::string{"a"} + c.script};
    {
      Recovery_action_client client;
      EXPECT_EQ(restart(client, "start"), Outcome::done);  // the manager's first move answers it
      EXPECT_EQ(restart(client, "app"), c.outcome);
    }
    manager.finish();
    EXPECT_EQ(std::count(manager.taken.begin(), manager.taken.end(), "app"), c.connections_taken);
    ::unlink((dir.path() + "/recovery_action_client.0.sock").c_str());
  }
}

TEST_F(Manager_in_another_process, EightThreadsAgainstRandomClosesTakeOnlyTheirOwnAnswers) {
  // The manager's moves, drawn once; a fixed seed keeps a failure repeatable.
  std::mt19937 random{25};
  std::string script;
  std::string const moves = "aaaaacthx";
  for (int i = 0; i < 2000; ++i)
    script.push_back(moves[random() % moves.size()]);
  Manager_process manager{listen("recovery_action_client.0.sock"), script + "a"};
  auto client = std::make_unique<Recovery_action_client>();
  em_test::Interrupter const interrupter;
  constexpr int kThreads = 8;
  constexpr int kEach = 40;
  std::vector<std::map<std::string, Outcome>> outcomes(kThreads);
  std::atomic<int> running{kThreads};
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) {
        // Names that begin with 'f' are answered with an error reply, the others with 100.
        std::string const name = std::string{i % 3 == 0 ? "f" : "o"} + std::to_string(t) + "_" + std::to_string(i);
        outcomes[t][name] = restart(*client, name);
      }
      running.fetch_sub(1);
    });
  }
  // Signals without SA_RESTART at the waiting threads, while they ask.
  std::thread signals{[&] {
    for (unsigned n = 0; running.load() > 0; ++n) {
      ::pthread_kill(threads[n % kThreads].native_handle(), SIGUSR1);
      std::this_thread::sleep_for(std::chrono::microseconds{300});
    }
  }};
  signals.join();  // first: it signals the threads, which stay joinable until then
  for (std::thread& thread : threads)
    thread.join();
  client.reset();
  manager.finish();
  std::set<std::string> const answered{manager.answered.begin(), manager.answered.end()};
  std::map<std::string, int> taken;
  for (std::string const& name : manager.taken)
    ++taken[name];
  int done = 0;
  for (auto const& of_thread : outcomes) {
    for (auto const& [name, outcome] : of_thread) {
      EXPECT_LE(taken[name], 1) << name << " was sent again after the manager had read it whole";
      bool const was_answered = answered.count(name) != 0;
      if (outcome == Outcome::done) {
        ++done;
        EXPECT_TRUE(was_answered && name[0] == 'o') << name << " took an answer that was not its own";
      } else if (outcome == Outcome::failed_reply) {
        EXPECT_TRUE(was_answered && name[0] == 'f') << name << " took an error reply that was not its own";
      } else {
        EXPECT_FALSE(was_answered) << name << " failed although its answer came";
      }
    }
  }
  EXPECT_GT(done, kThreads * kEach / 3);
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
