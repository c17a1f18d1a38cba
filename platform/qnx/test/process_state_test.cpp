// Channels in a process whose state is not the usual one: standard descriptors closed at
// start, a locale other than the one of its peers, and a forked child's copies of them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "orva_test/temp_dir.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

namespace {
using tovo::kiv::ipc::common::POSIX_credentials;
using tovo::kiv::ipc::qnxmp::make_qnx_os_wrapper;
using tovo::kiv::ipc::qnxmp::Pulse;
using tovo::kiv::ipc::qnxmp::Pulse_action;

// Takes one message on `channel` and answers it "ok".
void answer_ok(tovo::kiv::ipc::qnxmp::Qnx_os_wrapper::RX_channel& channel) {
  std::array<char, 8> buffer{};
  POSIX_credentials credentials{};
  auto const received = channel.receive(
      buffer.data(), buffer.size(), [](Pulse const&) { return Pulse_action::keep_receiving; }, credentials);
  if (received) static_cast<void>(channel.reply(std::get<0>(received.Value()), 0, "ok", 3));
}

// A program started with its standard output and error closed, which writes to them as
// programs do: neither a line it prints ends up in a channel, nor does a channel, its sender
// or its listener take their place.
TEST(QnxProcessState, ChannelsTakeNoneOfTheStandardDescriptors) {
  orva_test::Temp_dir dir;
  pid_t const child = ::fork();
  if (child == 0) {
    auto server = make_qnx_os_wrapper(dir.path());
    auto channel = server->create_rx_channel("s");
    if (!channel) ::_exit(3);
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    auto client = make_qnx_os_wrapper(dir.path());
    auto send_channel = client->create_tx_channel("s");
    if (!send_channel) ::_exit(3);
    auto second = client->create_rx_channel("second");  // its eventfds and listener
    std::thread answering{[&channel] { answer_ok(channel.Value()); }};
    static char const line[] = "a line for the log\n";
    static_cast<void>(::write(STDOUT_FILENO, line, sizeof line - 1));
    static_cast<void>(::write(STDERR_FILENO, line, sizeof line - 1));
    std::array<char, 8> reply{};
    bool const answered = send_channel.Value().send("hello", 6, reply.data(), reply.size()).HasValue();
    answering.join();
    bool const closed = ::fcntl(STDOUT_FILENO, F_GETFD) < 0 && ::fcntl(STDERR_FILENO, F_GETFD) < 0;
    ::_exit(!answered || std::string{reply.data()} != "ok" ? 1 : !closed || !second ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 1) << "what the program printed went into its channel";
  EXPECT_NE(WEXITSTATUS(status), 2) << "a channel took a standard descriptor";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// Sets LC_CTYPE to a locale of single bytes in which 0xE4 is a letter, built in `folder` if
// the system has none; false when there is no such locale.
bool set_single_byte_locale(std::string const& folder) {
  auto const letter = [] { return std::isalnum(0xE4) != 0; };
  for (char const* name : {"de_DE.ISO-8859-1", "de_DE.iso88591", "en_US.ISO-8859-1", "en_US.iso88591"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr && letter()) return true;
  }
  std::string const command = "localedef -i de_DE -f ISO-8859-1 '" + folder + "/de_DE.ISO-8859-1' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return false;
  ::setenv("LOCPATH", folder.c_str(), 1);
  bool const set = std::setlocale(LC_CTYPE, "de_DE.ISO-8859-1") != nullptr && letter();
  ::unsetenv("LOCPATH");
  return set;
}

// A receiver and a sender of other locales find each other by a name that holds bytes
// outside ASCII.
TEST(QnxProcessState, ALocaleDoesNotChangeWhereAChannelIsFound) {
  orva_test::Temp_dir dir;
  std::string const name = "K\xe4lte";
  bool const single_byte = set_single_byte_locale(dir.path());
  if (!single_byte) GTEST_SKIP() << "no locale of single bytes can be had here";
  auto wrapper = make_qnx_os_wrapper(dir.path());
  auto channel = wrapper->create_rx_channel(name);
  std::setlocale(LC_CTYPE, "C");
  ASSERT_TRUE(channel.HasValue());
  EXPECT_TRUE(wrapper->create_tx_channel(name).HasValue()) << "a sender of the C locale found no channel";
  auto other = wrapper->create_rx_channel(name + "2");
  ASSERT_TRUE(other.HasValue());
  ASSERT_TRUE(set_single_byte_locale(dir.path()));
  EXPECT_TRUE(wrapper->create_tx_channel(name + "2").HasValue()) << "a sender of a single-byte locale found no channel";
  std::setlocale(LC_CTYPE, "C");
}

// A forked child that lets go of its copies of its parent's channels, as a child does that
// tidies up before it execs or ends, leaves the parent's channels as they were: the
// parent's file, its receiver's senders and its send channels go on.
TEST(QnxProcessState, AForkedChildThatClosesItsCopiesLeavesTheParentsChannelsAlone) {
  orva_test::Temp_dir dir;
  auto server = make_qnx_os_wrapper(dir.path());
  auto channel = server->create_rx_channel("s");
  ASSERT_TRUE(channel.HasValue());
  auto client = make_qnx_os_wrapper(dir.path());
  auto send_channel = client->create_tx_channel("s");
  ASSERT_TRUE(send_channel.HasValue());
  // One question from `from`, answered "ok" by the server's thread. A question that fails
  // ends the server's channel, so that the thread's receive returns; the test stops there.
  auto const asked = [&channel](auto& from) {
    std::thread answering{[&channel] { answer_ok(channel.Value()); }};
    std::array<char, 8> reply{};
    bool const answered = from.send("hello", 6, reply.data(), reply.size()).HasValue();
    if (!answered) {
      auto const ended = std::move(channel).Value();
    }
    answering.join();
    return answered && std::string{reply.data()} == "ok";
  };
  ASSERT_TRUE(asked(send_channel.Value()));  // the server holds its sender now
  pid_t const child = ::fork();
  if (child == 0) {
    { auto const copy = std::move(channel).Value(); }
    { auto const copy = std::move(send_channel).Value(); }
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(asked(send_channel.Value())) << "the child ended the parent's send channel or its sender";
  auto later = client->create_tx_channel("s");
  ASSERT_TRUE(later.HasValue()) << "the child removed the parent's channel";
  EXPECT_TRUE(asked(later.Value()));
}

// A parent's threads go on opening, using and closing channels while it forks: a child that
// closes its copies finds the wrapper's lock held by a thread it does not have, and must
// not wait for it. Each child has five seconds to end.
TEST(QnxProcessState, AForkedChildClosesItsCopiesWhileOtherThreadsAreInsideTheWrapper) {
  orva_test::Temp_dir dir;
  auto server = make_qnx_os_wrapper(dir.path());
  auto channel = server->create_rx_channel("s");
  ASSERT_TRUE(channel.HasValue());
  auto client = make_qnx_os_wrapper(dir.path());
  auto mine = client->create_tx_channel("s");
  ASSERT_TRUE(mine.HasValue());
  std::atomic<bool> stop{false};
  std::thread answering{[&channel] {
    for (;;) {
      std::array<char, 8> buffer{};
      POSIX_credentials credentials{};
      auto const received = channel.Value().receive(
          buffer.data(), buffer.size(), [](Pulse const&) { return Pulse_action::keep_receiving; }, credentials);
      if (!received) return;
      static_cast<void>(channel.Value().reply(std::get<0>(received.Value()), 0, "ok", 3));
    }
  }};
  auto const ask = [](auto& on) {
    std::array<char, 8> reply{};
    return on.send("hello", 6, reply.data(), reply.size()).HasValue() && std::string{reply.data()} == "ok";
  };
  std::atomic<int> failed{0};
  std::vector<std::thread> busy;
  busy.reserve(3);
  for (int i = 0; i < 3; ++i) {
    busy.emplace_back([&] {
      while (!stop.load()) {
        auto each = client->create_tx_channel("s");
        if (!each || !ask(each.Value())) ++failed;
      }
    });
  }
  int hung = 0;
  for (int round = 0; round < 40; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds{round % 4});
    pid_t const child = ::fork();
    if (child == 0) {
      ::alarm(5);
      { auto const copy = std::move(mine).Value(); }
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) ++hung;
  }
  stop.store(true);
  for (auto& each : busy)
    each.join();
  EXPECT_EQ(hung, 0) << "children that waited for a lock held by a thread they do not have";
  EXPECT_EQ(failed.load(), 0);
  EXPECT_TRUE(ask(mine.Value())) << "a child ended the parent's send channel";
  channel.Value().shutdown();  // the answering thread's receive returns
  answering.join();
}

}  // namespace
