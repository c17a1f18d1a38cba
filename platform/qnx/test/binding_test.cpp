// The binding of a private channel to the peer of its handshake, attacked from other
// processes: a client that names another client's channel in its request, and a process of
// the same user outside the PID namespace of a client.
#include <gtest/gtest.h>

#include <grp.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "orva_test/temp_dir.h"
#include "support/link_swapper.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

namespace {
using tovo::kiv::ipc::common::POSIX_credentials;
using tovo::kiv::ipc::qnxmp::make_qnx_os_wrapper;
using tovo::kiv::ipc::qnxmp::Pulse;
using tovo::kiv::ipc::qnxmp::Pulse_action;
using tovo::kiv::ipc::qnxmp::Qnx_os_wrapper;

std::string const victim_name = "victim_crx";

// What a channel hands on next: a message's text, or "pulse" for a disconnection.
std::string next_on(Qnx_os_wrapper::RX_channel& channel) {
  std::array<char, 128> buffer{};
  POSIX_credentials credentials{};
  bool pulsed = false;
  auto const received = channel.receive(
      buffer.data(), buffer.size(),
      [&pulsed](Pulse const&) {
        pulsed = true;
        return Pulse_action::stop_receiving;
      },
      credentials);
  if (pulsed) return "pulse";
  if (!received) return "error";
  static_cast<void>(channel.reply(std::get<0>(received.Value()), 0, nullptr, 0));
  return std::string(buffer.data(), ::strnlen(buffer.data(), std::min(buffer.size(), std::get<1>(received.Value()))));
}

// Sends `text` with its NUL; gives the text of the answer.
std::string ask(Qnx_os_wrapper::TX_channel& channel, std::string const& text) {
  std::array<char, 128> reply{};
  if (!channel.send(text.c_str(), text.size() + 1, reply.data(), reply.size())) return "failed";
  return reply.data();
}

// The server's side of one handshake: the request's named channel is opened, a private
// channel of its own is named in the answer.
struct Handshake {
  Qnx_os_wrapper::RX_channel own;
  Qnx_os_wrapper::TX_channel to_client;
};
Handshake serve_one(Qnx_os_wrapper& wrapper, Qnx_os_wrapper::RX_channel& public_channel, std::string const& own_name) {
  std::array<char, 128> buffer{};
  POSIX_credentials credentials{};
  auto const received = public_channel.receive(
      buffer.data(), buffer.size(), [](Pulse const&) { return Pulse_action::keep_receiving; }, credentials);
  EXPECT_TRUE(received.HasValue());
  auto own = wrapper.create_rx_channel(own_name);
  EXPECT_TRUE(own.HasValue());
  EXPECT_TRUE(public_channel.reply(std::get<0>(received.Value()), 0, own_name.c_str(), own_name.size() + 1));
  auto to_client = wrapper.create_tx_channel(buffer.data());
  EXPECT_TRUE(to_client.HasValue());
  return Handshake{std::move(own).Value(), std::move(to_client).Value()};
}

// Runs `body` in a child process (in a PID namespace of its own when asked) and gives its
// exit code.
pid_t start(std::function<int()> const& body, bool own_pid_namespace) {
  pid_t const child = ::fork();
  if (child != 0) return child;
  if (own_pid_namespace) {
    if (::unshare(CLONE_NEWPID) != 0) ::_exit(77);
    pid_t const inner = ::fork();
    if (inner == 0) ::_exit(body());
    int status = 0;
    ::waitpid(inner, &status, 0);
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 99);
  }
  ::_exit(body());
}
int finish(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

struct QnxBinding : ::testing::Test {
  orva_test::Temp_dir dir;
  std::string const folder = dir.file("channels");
  int to_victim[2]{};  // the victim's first message, or what came in its place
  QnxBinding() {
    std::filesystem::create_directory(folder);
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(::pipe(to_victim), 0);
  }
  ~QnxBinding() override {
    ::close(to_victim[0]);
    ::close(to_victim[1]);
  }

  // A client that makes its handshake, then reports the first thing its channel hands on.
  int victim() {
    auto wrapper = make_qnx_os_wrapper(folder);
    auto own = wrapper->create_rx_channel(victim_name);
    auto server = wrapper->create_tx_channel("public");
    if (!own || !server) return 2;
    std::string const answer = ask(server.Value(), victim_name);
    auto to_server = wrapper->create_tx_channel(answer);
    if (!to_server) return 3;
    std::string const first = next_on(own.Value());
    return ::write(to_victim[1], first.c_str(), first.size()) > 0 ? 0 : 4;
  }
  std::string victims_first() {
    std::array<char, 128> text{};
    ssize_t const got = ::read(to_victim[0], text.data(), text.size());
    return got > 0 ? std::string(text.data(), static_cast<std::size_t>(got)) : "nothing";
  }
};

TEST_F(QnxBinding, AClientNamingAnotherClientsChannelReachesNothingOfIt) {
  auto server = make_qnx_os_wrapper(folder);
  auto public_channel = server->create_rx_channel("public");
  ASSERT_TRUE(public_channel.HasValue());
  pid_t const victim_process = start([this] { return victim(); }, false);
  Handshake with_victim = serve_one(*server, public_channel.Value(), "srx_victim");

  pid_t const attacker = start(
      [this] {
        auto wrapper = make_qnx_os_wrapper(orva_test::reach_as(folder, 65534));
        auto server_channel = wrapper->create_tx_channel("public");
        if (!server_channel) return 2;
        auto to_server = wrapper->create_tx_channel(ask(server_channel.Value(), victim_name));
        if (!to_server) return 3;
        static_cast<void>(ask(to_server.Value(), "INJECTED BY THE ATTACKER"));
        return 0;
      },
      false);
  Handshake with_attacker = serve_one(*server, public_channel.Value(), "srx_attacker");
  std::string const carried = next_on(with_attacker.own);  // the server passes it on, as an echo would
  EXPECT_EQ(carried, "INJECTED BY THE ATTACKER");
  static_cast<void>(ask(with_attacker.to_client, "echo: " + carried));
  EXPECT_EQ(finish(attacker), 0);
  { auto const gone = std::move(with_attacker); }  // the attacker's connection ends

  EXPECT_NE(ask(with_victim.to_client, "for the victim"), "failed");
  EXPECT_EQ(victims_first(), "for the victim");
  EXPECT_EQ(finish(victim_process), 0);
}

TEST_F(QnxBinding, AProcessOutsideTheClientsPidNamespaceDoesNotPassAsItsServer) {
  auto server = make_qnx_os_wrapper(folder);
  auto public_channel = server->create_rx_channel("public");
  ASSERT_TRUE(public_channel.HasValue());
  pid_t const victim_process = start([this] { return victim(); }, true);
  Handshake with_victim = serve_one(*server, public_channel.Value(), "srx_victim");
  {
    // Same user and group, outside the namespace: the victim sees its pid as 0, like the server's.
    auto injector = make_qnx_os_wrapper(folder);
    auto channel = injector->create_tx_channel(victim_name);
    ASSERT_TRUE(channel.HasValue());
    static_cast<void>(ask(channel.Value(), "INJECTED FROM OUTSIDE THE NAMESPACE"));
  }
  EXPECT_NE(ask(with_victim.to_client, "for the victim"), "failed");
  std::string const first = victims_first();
  int const code = finish(victim_process);
  if (code == 77) GTEST_SKIP() << "no PID namespace could be made here";
  EXPECT_EQ(first, "for the victim");
  EXPECT_EQ(code, 0);
}

}  // namespace
