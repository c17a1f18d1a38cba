// The limits on senders, attacked from other processes: one user holding as many
// connections as it can, a process killed while it holds them, and senders that never
// introduce themselves.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orva_test/temp_dir.h"
#include "support/link_swapper.h"
#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"

namespace {
using tovo::kiv::ipc::common::POSIX_credentials;
using tovo::kiv::ipc::qnxmp::make_qnx_os_wrapper;
using tovo::kiv::ipc::qnxmp::Pulse;
using tovo::kiv::ipc::qnxmp::Pulse_action;
using tovo::kiv::ipc::qnxmp::Qnx_os_wrapper;
using tovo::kiv::ipc::qnxmp::Qnx_os_wrapper_error;
using Descriptor = tovo::core::detail::Unique_fd;
using Clock = std::chrono::steady_clock;

constexpr std::size_t user_share = 1024;  // what docs/ipc.md promises

// Runs `body` in a child process, as nobody where the folder lets nobody in.
pid_t start(std::string const& folder, std::function<int()> const& body) {
  pid_t const child = ::fork();
  if (child != 0) return child;
  orva_test::become_nobody_where_possible(folder);
  ::_exit(body());
}
int finish(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
}

// Whether a new client of the public channel gets an answer.
bool served(std::string const& folder) {
  auto wrapper = make_qnx_os_wrapper(folder);
  auto channel = wrapper->create_tx_channel("public");
  std::array<char, 8> reply{};
  return channel && channel.Value().send("hello", 6, reply.data(), reply.size()) && std::string{reply.data()} == "ok";
}

// Why a new client of the public channel got no answer: the error of its opening or of its
// send, none when it was answered.
std::optional<Qnx_os_wrapper_error> refusal(std::string const& folder) {
  auto wrapper = make_qnx_os_wrapper(folder);
  auto channel = wrapper->create_tx_channel("public");
  if (!channel) return channel.Error();
  std::array<char, 8> reply{};
  auto const sent = channel.Value().send("hello", 6, reply.data(), reply.size());
  if (!sent) return sent.Error();
  return std::nullopt;
}

// Connections to `file`, each with the first `sent` bytes of an introduction with a key of
// its own (17 for the whole), and when each was made.
std::vector<Descriptor> connect_many(std::string const& file, std::size_t count, std::size_t sent,
                                     std::vector<Clock::time_point>* made = nullptr) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, file.c_str(), file.size() + 1);
  std::vector<Descriptor> connections;
  for (std::size_t i = 0; i < count; ++i) {
    Descriptor fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (::connect(fd.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address) != 0) return {};
    std::string introduction = "Q" + std::string(16, 'k');
    std::memcpy(&introduction[1], &i, sizeof i);
    if (sent > 0) static_cast<void>(::send(fd.get(), introduction.data(), sent, MSG_NOSIGNAL));
    if (made != nullptr) made->push_back(Clock::now());
    connections.push_back(std::move(fd));
  }
  return connections;
}

// When the server closed each of `connections`, as far as `deadline`; the end of time for
// those still open then.
std::vector<Clock::time_point> closed_at(std::vector<Descriptor> const& connections, Clock::time_point deadline) {
  std::vector<Clock::time_point> closed(connections.size(), Clock::time_point::max());
  std::size_t count = 0;
  while (count < connections.size() && Clock::now() < deadline) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (closed[i] != Clock::time_point::max()) continue;
      fds.push_back({connections[i].get(), POLLIN, 0});
      which.push_back(i);
    }
    auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::max<long long>(left, 0) + 1)) <= 0) continue;
    auto const now = Clock::now();
    for (std::size_t k = 0; k < fds.size(); ++k) {
      if (fds[k].revents == 0) continue;
      closed[which[k]] = now;
      ++count;
    }
  }
  return closed;
}

// The server runs in a process of its own, so that the test's process has one thread and
// forks its attackers safely, whatever allocator it is built with.
struct QnxSenderLimits : ::testing::Test {
  orva_test::Temp_dir dir;
  std::string const folder = dir.file("channels");
  std::string file;
  pid_t server{-1};
  int report[2]{};  // from a child process to the test

  QnxSenderLimits() {
    std::filesystem::create_directory(folder);
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(::pipe(report), 0);
    server = ::fork();
    if (server == 0) ::_exit(serve());
    EXPECT_EQ(heard(), 1U) << "the server did not attach";
    for (auto const& entry : std::filesystem::directory_iterator{folder}) {
      if (entry.is_socket()) file = entry.path().string();
    }
  }
  ~QnxSenderLimits() override {
    {
      auto wrapper = make_qnx_os_wrapper(folder);
      auto channel = wrapper->create_tx_channel("public");
      std::array<char, 8> reply{};
      EXPECT_TRUE(channel && channel.Value().send("stop", 5, reply.data(), reply.size()));
    }
    EXPECT_EQ(finish(server), 0);
    ::close(report[0]);
    ::close(report[1]);
  }

  // Answers "ok" to every message until one says "stop".
  int serve() const {
    auto wrapper = make_qnx_os_wrapper(folder);
    auto public_channel = wrapper->create_rx_channel("public");
    tell(public_channel ? 1 : 0);
    if (!public_channel) return 2;
    for (;;) {
      std::array<char, 16> buffer{};
      POSIX_credentials credentials{};
      auto const received = public_channel.Value().receive(
          buffer.data(), buffer.size(), [](Pulse const&) { return Pulse_action::keep_receiving; }, credentials);
      if (!received) continue;
      static_cast<void>(public_channel.Value().reply(std::get<0>(received.Value()), 0, "ok", 3));
      if (std::string{buffer.data()} == "stop") return 0;
    }
  }

  void tell(std::size_t value) const { static_cast<void>(::write(report[1], &value, sizeof value)); }
  std::size_t heard() const {
    std::size_t value = 0;
    return ::read(report[0], &value, sizeof value) == sizeof value ? value : ~std::size_t{0};
  }
};

TEST_F(QnxSenderLimits, NoOneUserTakesEverySendersPlaceAndAKilledHoldersShareComesBack) {
  // The holder introduces every connection, so none is let go for its silence.
  pid_t const holder = start(folder, [this] {
    std::vector<Descriptor> const held = connect_many(file, user_share + 76, 17);
    tell(::geteuid());
    auto const closed = closed_at(held, Clock::now() + std::chrono::seconds{2});
    tell(static_cast<std::size_t>(std::count(closed.begin(), closed.end(), Clock::time_point::max())));
    ::pause();
    return 0;
  });
  bool const other_user = heard() != ::geteuid();
  RecordProperty("attacker", other_user ? "another user" : "the same user");
  EXPECT_EQ(heard(), user_share) << "connections that the server kept";
  if (other_user) {
    EXPECT_TRUE(served(folder)) << "another user is locked out";
  }
  // A client of the holder's user is closed at once, and learns so as from a receiver that is gone.
  int const refused = finish(start(folder, [this] {
    auto const error = refusal(folder);
    return !error ? 1 : *error == Qnx_os_wrapper_error::peer_gone ? 0 : 2;
  }));
  EXPECT_NE(refused, 1) << "the holder's user got past its share";
  EXPECT_EQ(refused, 0) << "a refused client learns something other than peer_gone";
  ::kill(holder, SIGKILL);
  EXPECT_EQ(finish(holder), 99);
  // Many more of that user come and go beside it, half of them killed with their connections open.
  std::vector<pid_t> passing;
  passing.reserve(8);
  for (int i = 0; i < 8; ++i) {
    passing.push_back(start(folder, [this, i] {
      std::vector<Descriptor> const held = connect_many(file, 300, i % 2 == 0 ? 17 : 3);
      tell(held.size());
      if (i % 2 == 0) ::pause();
      return 0;
    }));
  }
  for (std::size_t i = 0; i < passing.size(); ++i)
    EXPECT_EQ(heard(), 300U);
  for (std::size_t i = 0; i < passing.size(); i += 2)
    ::kill(passing[i], SIGKILL);
  for (pid_t const child : passing)
    static_cast<void>(finish(child));
  // The share is the user's again once the server has seen the holder's connections end.
  bool after = false;
  for (auto const until = Clock::now() + std::chrono::seconds{10}; !after && Clock::now() < until;) {
    after = finish(start(folder, [this] { return served(folder) ? 0 : 1; })) == 0;
  }
  EXPECT_TRUE(after) << "the killed holder's connections still count";
  // Once the server has seen them all end, the user's share is whole again.
  std::size_t kept = 0;
  for (int attempt = 0; attempt < 3 && kept != user_share; ++attempt) {
    pid_t const again = start(folder, [this] {
      std::vector<Descriptor> const held = connect_many(file, user_share + 76, 17);
      auto const closed = closed_at(held, Clock::now() + std::chrono::seconds{2});
      tell(static_cast<std::size_t>(std::count(closed.begin(), closed.end(), Clock::time_point::max())));
      return 0;
    });
    kept = heard();
    EXPECT_EQ(finish(again), 0);
  }
  EXPECT_EQ(kept, user_share) << "connections that ended still count";
}

TEST_F(QnxSenderLimits, SilentSendersLockNobodyOutAndAreLetGoInTheirTime) {
  pid_t const hog = start(folder, [this] {
    // Half say nothing, half begin an introduction and stop short of its key's end.
    std::vector<Clock::time_point> made;
    std::vector<Descriptor> silent = connect_many(file, 2050, 0, &made);
    for (auto& short_one : connect_many(file, 2050, 6, &made))
      silent.push_back(std::move(short_one));
    tell(::geteuid());
    tell(silent.size());
    auto const closed = closed_at(silent, Clock::now() + std::chrono::seconds{15});
    // The longest that the server held one, and how many it held for ever.
    Clock::duration longest{};
    std::size_t kept = 0;
    for (std::size_t i = 0; i < silent.size(); ++i) {
      if (closed[i] == Clock::time_point::max()) {
        ++kept;
      } else {
        longest = std::max(longest, closed[i] - made[i]);
      }
    }
    tell(static_cast<std::size_t>(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count()));
    tell(kept);
    return 0;
  });
  bool const other_user = heard() != ::geteuid();
  RecordProperty("attacker", other_user ? "another user" : "the same user");
  ASSERT_EQ(heard(), 4100U) << "the hog could not connect";
  if (other_user) {
    EXPECT_TRUE(served(folder)) << "a client that connects at once is locked out";
  }
  EXPECT_GE(heard(), 2500U) << "milliseconds that the longest-held silent sender was held";
  EXPECT_EQ(heard(), 0U) << "silent senders held for ever";
  EXPECT_EQ(finish(hog), 0);
  EXPECT_TRUE(finish(start(folder, [this] { return served(folder) ? 0 : 1; })) == 0);
}

// A sender whose introduction and message came while its receiver was away for longer than
// a silent sender is given is not taken for a silent one.
TEST(QnxSenderTime, WhatCameWhileTheReceiverWasAwayIsServed) {
  orva_test::Temp_dir dir;
  auto wrapper = make_qnx_os_wrapper(dir.path());
  auto channel = wrapper->create_rx_channel("away");
  ASSERT_TRUE(channel.HasValue());
  std::string file;
  for (auto const& entry : std::filesystem::directory_iterator{dir.path()}) {
    if (entry.is_socket()) file = entry.path().string();
  }
  auto const next = [&channel] {
    std::array<char, 8> buffer{};
    POSIX_credentials credentials{};
    auto const received = channel.Value().receive(
        buffer.data(), buffer.size(), [](Pulse const&) { return Pulse_action::keep_receiving; }, credentials);
    if (!received) return std::string{"error"};
    static_cast<void>(channel.Value().reply(std::get<0>(received.Value()), 0, nullptr, 0));
    return std::string{buffer.data()};
  };
  // Each sends its introduction and a message "a", "b" or "c" of 2 bytes at once.
  auto const message = [](char text) {
    std::uint64_t const length = 2;
    return "Q" + std::string(16, text) + std::string(reinterpret_cast<char const*>(&length), 8) + text + '\0';
  };
  std::vector<Descriptor> senders = connect_many(file, 2, 0);
  ASSERT_EQ(senders.size(), 2U);
  for (std::size_t i = 0; i < 2; ++i) {
    std::string const bytes = message(static_cast<char>('a' + i));
    ASSERT_EQ(::send(senders[i].get(), bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
  }
  std::string const first = next();  // both are taken on, one is served
  std::this_thread::sleep_for(std::chrono::milliseconds{3500});
  senders.push_back(std::move(connect_many(file, 1, 0).front()));
  std::string const c = message('c');
  ASSERT_EQ(::send(senders[2].get(), c.data(), c.size(), MSG_NOSIGNAL), static_cast<ssize_t>(c.size()));
  std::string const second = next();
  EXPECT_EQ(first + second, first == "a" ? "ab" : "ba");
  EXPECT_EQ(next(), "c");
}

}  // namespace
