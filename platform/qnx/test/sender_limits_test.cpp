// The limits on senders, attacked from other processes, as other users where the tests run
// as root: one user or a few holding as many connections as they can, at the server's
// descriptor limit too, a process killed while it holds them, and senders that never
// introduce themselves.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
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

constexpr uid_t hog_user = 65534;  // the users that the children play where the tests run as root
constexpr uid_t bystander = 65533;

// The places of a server that may open `descriptors`, as docs/ipc.md gives them.
struct Places {
  std::size_t share;  // of one user
  std::size_t few;    // of a user who may still take one of the last places
};
Places places_for(rlim_t descriptors) {
  std::size_t const capacity = std::clamp<std::size_t>(static_cast<std::size_t>(descriptors / 2), 16, 4096);
  return {capacity / 4, std::max<std::size_t>(capacity / 64, 1)};
}

// Lets this process open as many descriptors as it may, or `wanted` if that is fewer; gives
// the limit it has then.
rlim_t open_up(rlim_t wanted = RLIM_INFINITY) {
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = std::min(limit.rlim_max, wanted);
  ::setrlimit(RLIMIT_NOFILE, &limit);
  ::getrlimit(RLIMIT_NOFILE, &limit);
  return limit.rlim_cur;
}

// Runs `body` in a child process as `user` where the tests run as root; `body` is given the
// path by which it reaches the channel folder.
pid_t start(std::string const& folder, uid_t user, std::function<int(std::string const&)> const& body) {
  pid_t const child = ::fork();
  if (child != 0) return child;
  open_up();
  ::_exit(body(orva_test::reach_as(folder, user)));
}
int finish(pid_t child) {
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 99;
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

// How a new client of the public channel fares: served (0), closed at once as by a receiver
// that is gone (1), refused otherwise (2), or left without an answer for half a minute (99).
enum Fare { answered = 0, closed_at_once = 1, refused_otherwise = 2, unanswered = 99 };
int fare(std::string const& folder, uid_t user) {
  return finish(start(folder, user, [](std::string const& at) {
    ::alarm(30);
    auto const error = refusal(at);
    return !error ? answered : *error == Qnx_os_wrapper_error::peer_gone ? closed_at_once : refused_otherwise;
  }));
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
// forks its attackers safely, whatever allocator it is built with. It may open as many
// descriptors as the fixture says, or as it may when that is fewer.
class QnxSenderLimits : public ::testing::Test {
 protected:
  explicit QnxSenderLimits(rlim_t descriptors = 16384) {
    std::filesystem::create_directory(folder);
    ::chmod(dir.path().c_str(), 0711);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(::pipe(report), 0);
    server = ::fork();
    if (server == 0) ::_exit(serve(descriptors));
    places = places_for(static_cast<rlim_t>(heard()));
    EXPECT_EQ(heard(), 1U) << "the server did not attach";
    for (auto const& entry : std::filesystem::directory_iterator{folder}) {
      if (entry.is_socket()) name = entry.path().filename().string();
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
  int serve(rlim_t descriptors) const {
    tell(open_up(descriptors));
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

  // A child of `user` that opens `count` introduced connections, tells how many it made,
  // and then, each time the test asks through `ask`, how many of them the server keeps; it
  // holds them until it is killed.
  struct Holder {
    pid_t pid;
    int ask;
  };
  Holder hold(uid_t user, std::size_t count) {
    int asks[2]{};
    EXPECT_EQ(::pipe(asks), 0);
    pid_t const pid = start(folder, user, [this, count, asks](std::string const& at) {
      ::close(asks[1]);
      std::vector<Descriptor> const held = connect_many(at + "/" + name, count, 17);
      tell(held.size());
      for (char byte = 0; ::read(asks[0], &byte, 1) == 1;) {
        std::vector<pollfd> fds;
        fds.reserve(held.size());
        for (auto const& fd : held)
          fds.push_back({fd.get(), POLLIN, 0});
        int const closed = ::poll(fds.data(), fds.size(), 0);
        tell(held.size() - static_cast<std::size_t>(std::max(closed, 0)));
      }
      return 0;
    });
    ::close(asks[0]);
    return {pid, asks[1]};
  }
  // How many of `of`'s connections the server keeps, once it has taken on a later client.
  std::size_t kept(Holder const& of) const {
    char const byte = 0;
    static_cast<void>(::write(of.ask, &byte, 1));
    return heard();
  }
  static void end(Holder const& of) {
    ::close(of.ask);
    ::kill(of.pid, SIGKILL);
    static_cast<void>(finish(of.pid));
  }

  void tell(std::size_t value) const { static_cast<void>(::write(report[1], &value, sizeof value)); }
  std::size_t heard() const {
    std::size_t value = 0;
    return ::read(report[0], &value, sizeof value) == sizeof value ? value : ~std::size_t{0};
  }

  orva_test::Temp_dir dir;
  std::string const folder = dir.file("channels");
  std::string name;  // of the public channel's socket file
  Places places{};
  pid_t server{-1};
  int report[2]{};  // from a child process to the test
  bool const as_root = ::geteuid() == 0;
};

// A server with the common limit of 1024 descriptors.
class QnxSenderLimitsAtTheCommonDescriptorLimit : public QnxSenderLimits {
 protected:
  QnxSenderLimitsAtTheCommonDescriptorLimit() : QnxSenderLimits{1024} {}
};

TEST_F(QnxSenderLimits, NoOneUserTakesEverySendersPlaceAndAKilledHoldersShareComesBack) {
  RecordProperty("attacker", as_root ? "another user" : "the same user");
  // The holder introduces every connection, so none is let go for its silence.
  Holder const first = hold(hog_user, places.share + 76);
  EXPECT_EQ(heard(), places.share + 76) << "the holder could not connect";
  if (as_root) {
    EXPECT_EQ(fare(folder, bystander), answered) << "another user is locked out";
  }
  // A client of the holder's user is closed at once, and learns so as from a receiver that is gone.
  EXPECT_EQ(fare(folder, hog_user), closed_at_once) << "the holder's user got past its share";
  EXPECT_EQ(kept(first), places.share) << "connections that the server kept";
  end(first);
  // Many more of that user come and go beside it, half of them killed with their connections open.
  std::vector<pid_t> passing;
  passing.reserve(8);
  for (int i = 0; i < 8; ++i) {
    passing.push_back(start(folder, hog_user, [this, i](std::string const& at) {
      std::vector<Descriptor> const held = connect_many(at + "/" + name, 300, i % 2 == 0 ? 17 : 3);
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
  // The share is the user's again once the server has seen the holders' connections end.
  bool after = false;
  for (auto const until = Clock::now() + std::chrono::seconds{10}; !after && Clock::now() < until;) {
    after = fare(folder, hog_user) == answered;
  }
  EXPECT_TRUE(after) << "the killed holders' connections still count";
  std::size_t again = 0;
  for (int attempt = 0; attempt < 3 && again != places.share; ++attempt) {
    Holder const next = hold(hog_user, places.share + 76);
    EXPECT_EQ(heard(), places.share + 76);
    EXPECT_EQ(fare(folder, hog_user), closed_at_once);
    again = kept(next);
    end(next);
  }
  EXPECT_EQ(again, places.share) << "connections that ended still count";
}

// With 1024 descriptors the server holds 512 senders, 128 of one user: a user who tries to
// hold more than the server can open is closed at once, and others are served.
TEST_F(QnxSenderLimitsAtTheCommonDescriptorLimit, OneUserCannotRunTheServerOutOfDescriptors) {
  ASSERT_EQ(places.share, 128U) << "the server could not have its 1024 descriptors";
  Holder const hog = hold(hog_user, 1100);
  EXPECT_EQ(heard(), 1100U) << "the hog could not connect";
  if (as_root) {
    EXPECT_EQ(fare(folder, bystander), answered) << "another user is locked out";
  }
  EXPECT_EQ(fare(folder, hog_user), closed_at_once);
  EXPECT_EQ(kept(hog), 128U) << "connections that the server kept";
  end(hog);
}

// The last quarter of the places is kept for users who hold fewer than a sixty-fourth of
// them: three users fill the rest, a fourth gets 8, and yet another user is served.
TEST_F(QnxSenderLimitsAtTheCommonDescriptorLimit, AFewUsersTogetherLeavePlacesForEveryOtherUser) {
  if (!as_root) GTEST_SKIP() << "other users are played only where the tests run as root";
  ASSERT_EQ(places.share, 128U) << "the server could not have its 1024 descriptors";
  std::vector<Holder> holders;
  for (uid_t user : {65534U, 65533U, 65532U, 65531U}) {
    holders.push_back(hold(user, 150));
    EXPECT_EQ(heard(), 150U) << "user " << user << " could not connect";
  }
  EXPECT_EQ(fare(folder, 65530), answered) << "a fifth user is locked out";
  std::vector<std::size_t> held;
  held.reserve(holders.size());
  for (auto const& each : holders)
    held.push_back(kept(each));
  EXPECT_EQ(held, (std::vector<std::size_t>{128, 128, 128, 8})) << "connections that the server kept of each user";
  EXPECT_EQ(fare(folder, 65531), closed_at_once) << "the fourth user got more than a few of the last places";
  EXPECT_EQ(fare(folder, 0), answered) << "root is locked out";
  for (auto const& each : holders)
    end(each);
}

TEST_F(QnxSenderLimits, SilentSendersLockNobodyOutAndAreLetGoInTheirTime) {
  RecordProperty("attacker", as_root ? "another user" : "the same user");
  pid_t const hog = start(folder, hog_user, [this](std::string const& at) {
    // Half say nothing, half begin an introduction and stop short of its key's end.
    std::vector<Clock::time_point> made;
    std::vector<Descriptor> silent = connect_many(at + "/" + name, 2050, 0, &made);
    for (auto& short_one : connect_many(at + "/" + name, 2050, 6, &made))
      silent.push_back(std::move(short_one));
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
  ASSERT_EQ(heard(), 4100U) << "the hog could not connect";
  if (as_root) {
    EXPECT_EQ(fare(folder, bystander), answered) << "a client that connects at once is locked out";
  }
  EXPECT_GE(heard(), 2500U) << "milliseconds that the longest-held silent sender was held";
  EXPECT_EQ(heard(), 0U) << "silent senders held for ever";
  EXPECT_EQ(finish(hog), 0);
  EXPECT_EQ(fare(folder, hog_user), answered);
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
