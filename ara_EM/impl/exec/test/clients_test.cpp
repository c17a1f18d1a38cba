// Client behaviour that both flavours share.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <future>
#include <system_error>
#include <thread>
#include <vector>

#include "ara/exec/em_errors.h"
#include "ara/exec/execution_client.h"
#include "ara/exec/function_group_state_notify.h"
#include "ara/exec/process_state_notify.h"
#include "ara/exec/recovery_action_client.h"
#include "ara/exec/state_client.h"
#include "ara/exec/suspension_notify_client.h"
#include "exec_test_fixture.h"

namespace ara::exec {
namespace {

using exec_test::Manager_test;
using exec_test::Socket_dir_test;
using ::testing::ElementsAre;

std::string nul_joined(std::initializer_list<char const*> messages) {
  std::string bytes;
  for (char const* m : messages)
    bytes.append(m).push_back('\0');
  return bytes;
}

using Execution_client = Socket_dir_test;

/// The socket-directory variables as the process found them after its libraries loaded.
std::string const socket_dir_at_start =
    std::getenv("TALV_ORVA_EM_SOCKET_DIR") ? std::getenv("TALV_ORVA_EM_SOCKET_DIR") : "";
std::string const old_socket_dir_at_start = std::getenv("SOCKET_DIR") ? std::getenv("SOCKET_DIR") : "";

TEST_F(Execution_client, IntroducesTheProcessByName) {
  em_test::Fd listener = listen("execution_client.0.sock");
  { ExecutionClient client; }
  ::unsetenv("TALV_ORVA_EM_PROCESS_NAME");
  ::setenv("APP_INSTANCE_ID", "old_name", 1);
  { ExecutionClient client; }
  em_test::Fd first = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(first.get()), em_test::bytes("4000\ntest_app\n\0"));
  em_test::Fd second = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(second.get()), em_test::bytes("4000\nold_name\n\0"));
}

TEST_F(Execution_client, FailsWithoutANameAndClosesTheSocket) {
  em_test::Fd listener = listen("execution_client.0.sock");
  ::unsetenv("TALV_ORVA_EM_PROCESS_NAME");
  try {
    ExecutionClient client;
    ADD_FAILURE();
  } catch (Execution_manager_config_error const& e) {
    EXPECT_STREQ(e.what(), "ExecutionClient: missing environment variable TALV_ORVA_EM_PROCESS_NAME");
  }
  em_test::Fd connection = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(connection.get()), "");  // closed, nothing sent
  listener.reset();
  ::setenv("TALV_ORVA_EM_PROCESS_NAME", "test_app", 1);
  EXPECT_THROW(ExecutionClient{}, std::system_error);  // nobody listening
}

TEST_F(Execution_client, RefusesANameTheManagerWouldCutAtItsFirstBlank) {
  em_test::Fd listener = listen("execution_client.0.sock");
  ::setenv("TALV_ORVA_EM_PROCESS_NAME", "two words", 1);
  EXPECT_THROW(ExecutionClient{}, Execution_manager_config_error);
  em_test::Fd connection = em_test::accept_one(listener);
  EXPECT_EQ(em_test::read_to_end(connection.get()), "");  // nothing sent, socket closed
}

TEST_F(Execution_client, TakesTheDeprecatedSocketDirectory) {
  ::unsetenv("TALV_ORVA_EM_SOCKET_DIR");
  // The first check of the process decides: a process of its own, in which no client was
  // made before. The deprecated directory serves every later connection, and the
  // environment stays as it was.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        em_test::Fd listener = listen("execution_client.0.sock");
        ::setenv("SOCKET_DIR", dir.path().c_str(), 1);
        { ExecutionClient client; }
        { ExecutionClient again; }
        em_test::Fd first = em_test::accept_one(listener);
        em_test::Fd second = em_test::accept_one(listener);
        bool const both_here = em_test::read_to_end(first.get()) == em_test::bytes("4000\ntest_app\n\0") &&
                               em_test::read_to_end(second.get()) == em_test::bytes("4000\ntest_app\n\0");
        exit_child(both_here && std::getenv("TALV_ORVA_EM_SOCKET_DIR") == nullptr ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(Execution_client, LeavesTheEnvironmentOfAProcessThatLoadsItAsItWas) {
  ::unsetenv("TALV_ORVA_EM_SOCKET_DIR");
  ::setenv("SOCKET_DIR", dir.path().c_str(), 1);
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a process of its own, which loads the library anew
  EXPECT_EXIT(exit_child(!old_socket_dir_at_start.empty() && socket_dir_at_start.empty() ? 0 : 1),
              ::testing::ExitedWithCode(0), "");
}

/// Whether the other end of `fd` closes within `limit`; what arrives first is read and dropped.
bool closes_within(int fd, std::chrono::milliseconds limit) {
  auto const deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd entry{fd, POLLIN, 0};
    if (::poll(&entry, 1, 10) <= 0) continue;
    char buffer[256];
    if (::read(fd, buffer, sizeof buffer) <= 0) return true;
  }
  return false;
}

TEST_F(Execution_client, LeaveTheirConnectionsToNoProgramThatAChildRuns) {
  em_test::Fd execution_listener = listen("execution_client.0.sock");
  em_test::Fd recovery_listener = listen("recovery_action_client.0.sock");
  pid_t program = -1;
  {
    ExecutionClient execution;
    Recovery_action_client recovery;
    char const* argv[] = {"sleep", "5", nullptr};
    ASSERT_EQ(::posix_spawnp(&program, "sleep", nullptr, nullptr, const_cast<char* const*>(argv), environ), 0);
  }  // both clients close: their manager sees it, although the program still runs
  em_test::Fd execution = em_test::accept_one(execution_listener);
  em_test::Fd recovery = em_test::accept_one(recovery_listener);
  EXPECT_TRUE(closes_within(execution.get(), std::chrono::milliseconds{2000}));
  EXPECT_TRUE(closes_within(recovery.get(), std::chrono::milliseconds{2000}));
  ::kill(program, SIGKILL);
  ::waitpid(program, nullptr, 0);
}

using Notification_clients = Socket_dir_test;

TEST_F(Notification_clients, SendSubscriptionsAsIdAndName) {
  em_test::Fd groups = listen("functiongroup_notification_client.0.sock");
  em_test::Fd processes = listen("process_notification_client.0.sock");
  {
    Function_group_state_notify fg;
    fg.request_event("FG1");
    fg.request_event("");
    fg.cancel_event_request("FG1");
    Process_state_notify process;
    process.request_event();
    process.request_event("app");
    process.get_all_processes();
    process.cancel_event_request();
  }
  em_test::Fd fg_peer = em_test::accept_one(groups);
  EXPECT_EQ(em_test::read_to_end(fg_peer.get()), em_test::bytes("5000\nFG1\0"
                                                                "5000\n\0"
                                                                "5001\nFG1\0"));
  em_test::Fd process_peer = em_test::accept_one(processes);
  EXPECT_EQ(em_test::read_to_end(process_peer.get()), em_test::bytes("3000\n\0"
                                                                     "3003\napp\0"
                                                                     "3004\n\0"
                                                                     "3001\n\0"));
}

TEST_F(Notification_clients, DeliverWhatCameBeforeTheManagerClosed) {
  em_test::Fd processes = listen("process_notification_client.0.sock");
  Process_state_notify client;
  em_test::Fd peer = em_test::accept_one(processes);
  em_test::write_all(peer.get(), nul_joined({"3002\napp\n1\n2\n3\n4\n5\n6\nRunning\n"}));
  peer.reset();
  std::vector<std::string> taken;
  try {
    while (client.wait_for_event())
      taken.push_back(client.get_event().application_id);
  } catch (Execution_manager_internal_error const& e) {
    EXPECT_STREQ(e.what(), "poll() returned POLLHUP");
  }
  EXPECT_THAT(taken, ElementsAre("app"));
}

TEST_F(Notification_clients, QueueEveryReadableNotificationOfARead) {
  em_test::Fd groups = listen("functiongroup_notification_client.0.sock");
  Function_group_state_notify client;
  em_test::Fd peer = em_test::accept_one(groups);
  EXPECT_FALSE(client.wait_for_event(0));
  em_test::write_all(peer.get(), nul_joined({"5002\nA\nOn\n1\n2\n", "3002\nwrong\n", "5002\nB\nOff\n-1\n0\n"}));
  ASSERT_TRUE(client.wait_for_event(1000));
  EXPECT_THROW(client.get_event(), Execution_manager_internal_error);
  EXPECT_TRUE(client.is_event_waiting());
  Function_group_state_info const a = client.get_event();
  EXPECT_EQ(a.function_group, "A");
  EXPECT_EQ(a.state, "On");
  EXPECT_EQ(a.number_1, 1);
  EXPECT_EQ(a.number_2, 2U);
  EXPECT_EQ(client.get_event().function_group, "B");
  peer.reset();
  Function_group_state_info const none = client.get_event();
  EXPECT_EQ(none.function_group, "INVALID-FUNCTION-GROUP-ID");
  EXPECT_EQ(none.state, "INVALID-FUNCTION-GROUP-STATE");
}

TEST_F(Notification_clients, GiveTheNoEventRecordWhenTheManagerIsGone) {
  em_test::Fd processes = listen("process_notification_client.0.sock");
  Process_state_notify client;
  em_test::accept_one(processes);  // accepted and closed at once
  Process_state_info const none = client.get_event();
  EXPECT_EQ(none.application_id, "INVALID-APPLICATION-ID");
  EXPECT_EQ(none.function_group_state, "INVALID-FUNCTION-GROUP-STATE");
  EXPECT_EQ(none.number_2, 65535);
  EXPECT_THROW(client.is_event_waiting(), Execution_manager_internal_error);  // hang-up
}

using Recovery_client = Socket_dir_test;

TEST_F(Recovery_client, FollowsTheAcknowledgements) {
  exec_test::Scripted_manager manager{listen("recovery_action_client.0.sock"),
                                      {nul_joined({"20\n"}), nul_joined({"6\n"}), nul_joined({"20\n"}), ""}};
  {
    Recovery_action_client client;
    EXPECT_NO_THROW(client.restart_instance("app"));
    EXPECT_THROW(client.stop_instance("app"), Execution_manager_failed_error);
    EXPECT_THROW(client.reset_platform(1000), Execution_manager_internal_error);  // only 100 will do
    EXPECT_THROW(client.reset_platform(0), Execution_manager_timeout_error);
    // A name of two words would reach the manager as other fields: nothing is sent.
    EXPECT_THROW(client.restart_instance("app 2002"), Execution_manager_invalid_arguments_error);
  }
  // A reply that answers nothing asked loses the connection: the next request has a new one.
  EXPECT_THAT(manager.finish(), ElementsAre("1:2000\napp\n", "1:2001\napp\n", "1:2002\n", "2:2002\n"));
}

TEST_F(Recovery_client, EachRequestTakesItsOwnReplyAfterASignal) {
  em_test::Interrupter const interrupter;
  em_test::Thread_id const caller;
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  em_test::Fd peer = em_test::accept_one(listener);
  std::thread manager{[&] {
    EXPECT_EQ(em_test::read_message(peer.get()), "2000\nA\n");
    interrupter.interrupt(caller);
    em_test::write_all(peer.get(), nul_joined({"6\n"}));
    EXPECT_EQ(em_test::read_message(peer.get()), "2001\nB\n");
    em_test::write_all(peer.get(), nul_joined({"100\n"}));
  }};
  EXPECT_THROW(client.restart_instance("A"), Execution_manager_failed_error);
  EXPECT_NO_THROW(client.stop_instance("B"));
  manager.join();
}

TEST_F(Recovery_client, TakesAClosedConnectionAsAReset) {
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  em_test::Fd peer = em_test::accept_one(listener);
  std::thread manager{[&peer] {
    em_test::read_message(peer.get());
    peer.reset();
  }};
  EXPECT_NO_THROW(client.reset_platform(5000));
  manager.join();
}

/// A manager that serves one connection of the recovery client at a time and lets a test
/// say what happens between requests. Requests are taken as whole messages; the rest of a
/// connection that the client drops is read to its end, and the next connection taken.
class Recovery_manager {
 public:
  explicit Recovery_manager(em_test::Fd listener) : m_listener{std::move(listener)} {
    m_peer = em_test::accept_one(m_listener);
  }
  /// The next request: "" when the client dropped the connection.
  std::string request() { return em_test::read_message(m_peer.get()); }
  void reply(std::string const& bytes) { em_test::write_all(m_peer.get(), bytes); }
  void reply_taken(std::string const& bytes) { em_test::send_taken(m_peer.get(), bytes); }
  /// Waits for the client's next bytes or for it to drop the connection; true for the latter.
  bool dropped() {
    char byte = 0;
    return ::recv(m_peer.get(), &byte, 1, MSG_PEEK) == 0;
  }
  void take_next_connection() { m_peer = em_test::accept_one(m_listener); }

 private:
  em_test::Fd m_listener;
  em_test::Fd m_peer;
};

using Pairing = Socket_dir_test;

TEST_F(Pairing, NothingThatWaitedBeforeARequestAnswersIt) {
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  Recovery_manager manager{std::move(listener)};
  std::promise<void> stray_sent;
  std::thread serving{[&] {
    EXPECT_EQ(manager.request(), "2000\nA\n");
    manager.reply_taken(nul_joined({"100\n"}));
    manager.reply(nul_joined({"0\na stray error\n"}));
    stray_sent.set_value();
    EXPECT_EQ(manager.request(), "2001\nB\n");
    manager.reply(nul_joined({"100\n"}));
  }};
  EXPECT_NO_THROW(client.restart_instance("A"));
  stray_sent.get_future().wait();
  EXPECT_NO_THROW(client.stop_instance("B"));
  serving.join();
}

TEST_F(Pairing, ANulThatFollowsAReplyEndedByItsReadBelongsToThatReply) {
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  Recovery_manager manager{std::move(listener)};
  std::thread serving{[&] {
    EXPECT_EQ(manager.request(), "2000\nA\n");
    manager.reply_taken("100\n");  // its NUL comes with the next write
    EXPECT_EQ(manager.request(), "2001\nB\n");
    manager.reply_taken(em_test::bytes("\0"));
    manager.reply(nul_joined({"100\n"}));
  }};
  EXPECT_NO_THROW(client.restart_instance("A"));
  EXPECT_NO_THROW(client.stop_instance("B"));
  serving.join();
}

TEST_F(Pairing, ACutRequestLosesTheConnection) {
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  Recovery_manager manager{std::move(listener)};
  std::thread serving{[&] {
    // Read slowly, a byte at a time: the long request cannot go out in one send.
    for (std::string request = manager.request(); request != "2001\nB\n"; request = manager.request()) {
      if (request.empty()) {
        manager.take_next_connection();
      } else if (request.find("2001\nB\n") != std::string::npos) {
        manager.reply(nul_joined({"2\n"}));  // the rest of the cut request glued to the next one
        return;
      }
    }
    manager.reply(nul_joined({"100\n"}));
  }};
  EXPECT_THROW(client.restart_instance(std::string(2U << 20U, 'G')), Execution_manager_internal_error);
  EXPECT_NO_THROW(client.stop_instance("B"));
  serving.join();
}

TEST_F(Pairing, AReplyThatComesAfterItsTimeOutAnswersNothing) {
  em_test::Fd listener = listen("recovery_action_client.0.sock");
  Recovery_action_client client;
  Recovery_manager manager{std::move(listener)};
  std::thread serving{[&] {
    EXPECT_EQ(manager.request(), "2000\nA\n");
    if (manager.dropped()) {  // the time-out ended the connection
      manager.take_next_connection();
      EXPECT_EQ(manager.request(), "2001\nB\n");
    } else {  // the next request came on the same connection: answer the first one late
      EXPECT_EQ(manager.request(), "2001\nB\n");
      manager.reply_taken(nul_joined({"6\n"}));
    }
    manager.reply(nul_joined({"100\n"}));
  }};
  EXPECT_THROW(client.restart_instance("A"), Execution_manager_timeout_error);
  EXPECT_NO_THROW(client.stop_instance("B"));
  serving.join();
}

TEST_F(Pairing, AManagerThatNeverTakesTheConnectionStopsNoConstructorForLong) {
  std::vector<em_test::Stalled_listener> stalled;
  for (char const* name : {"execution_client.0.sock", "recovery_action_client.0.sock",
                           "process_notification_client.0.sock", "state_client.0.sock", "handshake_client.0.sock"}) {
    stalled.push_back(em_test::stalled_listener_at(dir.path() + "/" + name));
  }
  auto const refused = [](auto make) {
    return std::async(std::launch::async, [make] {
      try {
        make();
      } catch (std::system_error const& e) {
        return e.code().value();
      }
      return 0;
    });
  };
  auto execution = refused([] { ExecutionClient{}; });
  auto recovery = refused([] { Recovery_action_client{}; });
  auto notification = refused([] { Process_state_notify{}; });
  auto suspension = std::async(std::launch::async, [] {
    Suspension_notify_client client;  // a failure to connect is logged, not thrown
    return client.supervision_deactivation();
  });
#if ORVA_TEST_FLAVOUR == 2011
  auto state = std::async(std::launch::async, [] {
    StateClient client;  // never throws: its requests give the failure
    return client.GetFunctionGroups().GetResult().Error().Value();
  });
  EXPECT_EQ(state.get(), 3);  // kCommunicationError
#else
  auto state = refused([] { StateClient{}; });
  EXPECT_EQ(state.get(), EAGAIN);
#endif
  EXPECT_EQ(execution.get(), EAGAIN);
  EXPECT_EQ(recovery.get(), EAGAIN);
  EXPECT_EQ(notification.get(), EAGAIN);
  EXPECT_FALSE(suspension.get());
}

TEST_F(Pairing, SignalsWhileTheManagerHasNoRoomDoNotEndTheConnect) {
  em_test::Interrupter const interrupter;
  em_test::Thread_id const caller;
  em_test::Stalled_listener stalled = em_test::stalled_listener_at(dir.path() + "/execution_client.0.sock");
  std::thread manager{[&] {
    for (int i = 0; i < 5; ++i)
      interrupter.interrupt(caller);        // the caller waits in connect for room in the queue
    em_test::accept_one(stalled.listener);  // the connection that filled the queue: room now
    em_test::Fd const peer = em_test::accept_one(stalled.listener);
    EXPECT_EQ(em_test::read_message(peer.get()), "4000\ntest_app\n");
  }};
  try {
    ExecutionClient const client;
  } catch (std::exception const& e) {
    ADD_FAILURE() << e.what();
    ::shutdown(stalled.listener.get(), SHUT_RDWR);  // no connection comes: the manager's accept ends
  }
  manager.join();
}

using Suspension_client = Socket_dir_test;

TEST_F(Suspension_client, FailsQuietlyWithoutAManager) {
  Suspension_notify_client client;  // no socket: logged, not thrown
  EXPECT_FALSE(client.supervision_deactivation());
  EXPECT_FALSE(client.confirm_supervision_deactivation(Deactivation_status::kDeactivated));
}

TEST_F(Suspension_client, IgnoresTheDeprecatedSocketDirectory) {
  em_test::Temp_dir old_dir;
  em_test::Fd listener = em_test::listen_at(old_dir.path() + "/handshake_client.0.sock");
  ::unsetenv("TALV_ORVA_EM_SOCKET_DIR");
  ::setenv("SOCKET_DIR", old_dir.path().c_str(), 1);
  Suspension_notify_client client;
  EXPECT_EQ(std::getenv("TALV_ORVA_EM_SOCKET_DIR"), nullptr);
  pollfd waiting{listener.get(), POLLIN, 0};
  EXPECT_EQ(::poll(&waiting, 1, 0), 0);  // nobody connected in the deprecated directory
}

TEST_F(Manager_test, SuspensionHandShake) {
  Suspension_notify_client client;
  EXPECT_TRUE(client.supervision_deactivation());
  EXPECT_TRUE(client.confirm_supervision_deactivation(Deactivation_status::kDeactivated));
  Recovery_action_client recovery;
  EXPECT_NO_THROW(recovery.restart_instance("app"));
  EXPECT_NO_THROW(recovery.reset_platform(5000));
}

TEST_F(Manager_test, DropsASubscriberThatDoesNotReadWithoutKeepingOthersWaiting) {
  ExecutionClient client;  // a process for the manager to announce
  em_test::Fd silent{::socket(AF_UNIX, SOCK_STREAM, 0)};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string const path = dir.path() + "/process_notification_client.0.sock";
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(silent.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  std::string flood = em_test::bytes("3000\n\0");
  for (int i = 0; i < 60000; ++i)
    flood += em_test::bytes("3004\n\0");  // each asks for an announcement
  // The manager may drop the client before the flood is all written: the send then fails.
  for (std::size_t done = 0; done < flood.size();) {
    ssize_t const n = ::send(silent.get(), flood.data() + done, flood.size() - done, MSG_NOSIGNAL);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }

  Recovery_action_client recovery;
  EXPECT_NO_THROW(recovery.restart_instance("app"));  // answered while the silent client lags
  pollfd hang_up{silent.get(), 0, 0};                 // a hang-up is reported even when unread data waits
  ASSERT_EQ(::poll(&hang_up, 1, 10000), 1);
  EXPECT_NE(hang_up.revents & POLLHUP, 0);  // dropped, though it never read
}

#if ORVA_TEST_FLAVOUR == 2011
TEST_F(Manager_test, AnnouncesReportedProcesses) {
  Process_state_notify processes;
  processes.request_event();
  ExecutionClient client;
  ASSERT_TRUE(client.ReportExecutionState(ExecutionState::kRunning));  // acknowledged: the manager knows it
  processes.get_all_processes();
  ASSERT_TRUE(processes.wait_for_event(5000));
  Process_state_info const event = processes.get_event();
  EXPECT_EQ(event.application_id, "test_app");
  EXPECT_EQ(event.function_group_state, "MachineFG.Startup");
}
#endif

}  // namespace
}  // namespace ara::exec
