// A 20-11 server (this process) and a 19-03 client (another process) over the platform's
// QNX message passing, both going through the runtime.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <cstring>
#include <functional>
#include <future>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "qnx_test_support.h"
#include "tovo/kiv/ipc/runtime.h"

namespace {
using namespace orva_test;
using namespace tovo::kiv::ipc;

// Owns one child process: m_pid is above 0 only while the child still has to be reaped, and -1
// otherwise. A test that leaves early through an ASSERT therefore leaves no child behind, since
// the destructor kills and reaps it.
class Process {
 public:
  /// Starts the program, through the emulator of a cross build when there is one.
  explicit Process(std::vector<std::string> arguments) {
    // Splits the emulator's command line at white space; with no words in it, the program itself
    // becomes argv[0].
    std::istringstream emulator{ORVA_TEST_EMULATOR};
    std::vector<std::string> command{std::istream_iterator<std::string>{emulator}, {}};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // These pointers lead into the strings of `command`, which must neither change nor go away
    // before the spawn; the null pointer ends the list.
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (auto& a : command)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    // posix_spawnp returns its error instead of setting errno, and m_pid is not to be relied on
    // after a failure, hence the explicit -1 that started() tests.
    if (posix_spawnp(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
  }
  Process(Process const&) = delete;
  Process& operator=(Process const&) = delete;
  ~Process() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      wait();
    }
  }
  // Gives the raw status for WIFEXITED and its kin. Clearing m_pid keeps the destructor from
  // signalling a pid that the system may have reused; a second call returns 0 without waiting.
  int wait() {
    int status = 0;
    if (m_pid > 0) ::waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
  }
  // Only signals; the child remains to be reaped by wait() or the destructor.
  void kill() { ::kill(m_pid, SIGKILL); }
  bool started() const { return m_pid > 0; }

 private:
  pid_t m_pid{-1};
};

class QnxAcrossProcesses : public ::testing::Test {
 protected:
  // The callbacks hold shares of the mailboxes, so one that runs late still has somewhere to put
  // its result.
  std::shared_ptr<Mailbox<Accepted>> accepted = std::make_shared<Mailbox<Accepted>>();
  std::shared_ptr<Mailbox<Status>> status = std::make_shared<Mailbox<Status>>();
  Temp_dir dir;
  std::shared_ptr<Thread_executor> executor = std::make_shared<Thread_executor>(2);
  common::Execution_context context{executor};
  Runtime runtime{create_registration_token};
  std::string const uri = "qnxmp:/e2e/" + std::to_string(getpid());
  std::optional<Registration_token> token;
  // Declared after `token` so that it is destroyed first: destroying the token waits for the
  // technology's children, and the acceptor is one.
  std::optional<Acceptor> acceptor;

  // Also called in the middle of a test to register anew after the token is gone; the mailboxes
  // stay the same, with whatever they still hold.
  void SetUp() override {
    auto technology = qnxmp::make_ipc_technology_qnxmp(qnxmp::make_qnx_os_wrapper(dir.path()));
    token.emplace(runtime.register_technology(std::move(technology).Value(), "qnxmp").Value());
    acceptor.emplace(runtime.make_ipc_acceptor(context, common::Uri{uri}).Value());
    acceptor->accept({[](auto const&) { return Connection_request_action::accept; },
                      [box = accepted](Accepted r) { box->push(std::move(r)); },
                      [box = status](Connection_status a, Connection_status b) {
                        box->push({a, b});
                      }});
  }
  // Turns the asynchronous receive into a blocking one.
  Received receive(Connection& c, std::size_t size) {
    auto box = std::make_shared<Mailbox<Received>>();
    c.receive(size, [box](Received r) { box->push(std::move(r)); });
    return box->pop();
  }
};

TEST_F(QnxAcrossProcesses, ServerOf2011AndClientOf1903ExchangeMessagesBothWays) {
  Process client{{ORVA_IPC_CLIENT, dir.path(), uri, "5"}};
  ASSERT_TRUE(client.started());
  Connection connection = accepted->pop().Value();
  EXPECT_EQ(connection.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
  for (int i = 0; i < 5; ++i) {
    auto message = receive(connection, 1024);
    ASSERT_TRUE(message.HasValue()) << i;
    std::string const text = text_of(message.Value());
    EXPECT_EQ(text, "message " + std::to_string(i) + " from a 19-03 client");
    std::promise<Sent> sent;
    connection.send(buffer_of("echo: " + text), [&sent](Sent const& r) { sent.set_value(r); });
    // The count covers the six bytes of "echo: " too: for message 0, 29 + 6 = 35. Waiting here
    // also keeps `sent` alive until its callback has run.
    EXPECT_EQ(sent.get_future().get().Value(), text.size() + 6);
  }
  int const exit_status = client.wait();
  EXPECT_TRUE(WIFEXITED(exit_status) && WEXITSTATUS(exit_status) == 0) << exit_status;
  EXPECT_EQ(receive(connection, 1024).Error(), Connection_error::disconnected);
  EXPECT_EQ(status->pop(), (Status{Connection_status::connected, Connection_status::disconnected}));
}

TEST_F(QnxAcrossProcesses, ClientKilledInMidMessageLosesNoMessageItWasToldWasSent) {
  Process client{{ORVA_IPC_CLIENT, dir.path(), uri, "0", "--flood"}};
  ASSERT_TRUE(client.started());
  Connection connection = accepted->pop().Value();
  std::size_t const size = 1U << 20U;
  // Has no upper bound: messages sent before the kill took effect may still arrive, and only the
  // disconnection ends the loop.
  for (std::uint32_t number = 0;; ++number) {
    // Messages 0 to 7 have been received by now, so a disconnection at a lower number is a
    // failure.
    if (number == 8) client.kill();
    auto message = receive(connection, size);
    if (!message) {
      EXPECT_EQ(message.Error(), Connection_error::disconnected);
      EXPECT_GE(number, 8U);
      break;
    }
    ASSERT_EQ(message.Value().size_bytes(), size);  // whole, or not at all
    std::uint32_t seen = 0;
    std::memcpy(&seen, message.Value().chunks().front().data(), sizeof seen);
    ASSERT_EQ(seen, number);  // in order, none lost
    // The bytes after the four of the number repeat its lowest byte, so 8 gives 0x08 and 256 would
    // give 0.
    auto const fill = static_cast<unsigned char>(number);
    EXPECT_TRUE(
        std::all_of(message.Value().begin() + 4, message.Value().end(), [fill](unsigned char b) { return b == fill; }));
  }
  EXPECT_EQ(status->pop(), (Status{Connection_status::connected, Connection_status::disconnected}));
  // A second report of the disconnection would show up in the mailbox after this.
  executor->drain();
  EXPECT_EQ(status->size(), 0U);
}

TEST_F(QnxAcrossProcesses, TokenDestroyedWhileChildrenLiveWaitsForThemOnAnotherThread) {
  std::mt19937 random{7};
  for (int round = 0; round < 6; ++round) {
    // From the second round on, the previous one has reset the token and the acceptor.
    if (!token) SetUp();
    auto established = std::make_shared<Mailbox<Established>>();
    auto initiator = runtime.make_ipc_initiator(context, common::Uri{uri}).Value();
    initiator.connect({[established](Established r) { established->push(std::move(r)); }, [](auto, auto) {}});
    Connection client = established->pop().Value();
    Connection server = accepted->pop().Value();
    client.send(buffer_of("in flight"), [](Sent const&) {});
    server.receive(64, [](Received const&) {});
    std::promise<void> unregistered;
    std::thread unregistering{[this, &unregistered] {
      token.reset();  // destroys the technology, which waits for its children
      unregistered.set_value();
    }};
    // Each ending moves its object into a local that dies on return; the shuffle varies which
    // child goes last while the token is being destroyed.
    std::vector<std::function<void()>> endings{[&] { Connection c{std::move(client)}; },
                                               [&] { Connection c{std::move(server)}; },
                                               [&] { Initiator i{std::move(initiator)}; }, [&] { acceptor.reset(); }};
    std::shuffle(endings.begin(), endings.end(), random);
    for (auto& end : endings)
      end();
    unregistered.get_future().wait();
    unregistering.join();
    EXPECT_EQ(runtime.make_ipc_initiator(context, common::Uri{uri}).Error(), Runtime_error::no_technology);
    executor->drain();
    // Ending the acceptor may leave an error here, but never a connection. Both mailboxes are
    // emptied because the next round's pop() must get its own connection.
    while (accepted->size() > 0)
      EXPECT_FALSE(accepted->pop().HasValue());
    while (status->size() > 0)
      status->pop();
  }
}

}  // namespace
