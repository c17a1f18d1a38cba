#pragma once
// Temporary socket directories and a raw peer for tests of the execution-management
// libraries: the peer speaks bytes, so a test states the exact wire form it expects.

#include <linux/sockios.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "orva_test/temp_dir.h"
#include "tovo/core/detail/unique_fd.h"

namespace em_test {

using orva_test::Temp_dir;

using Fd = tovo::core::detail::Unique_fd;

/// The bytes of a literal, NUL bytes inside it included.
template <std::size_t N>
std::string bytes(char const (&literal)[N]) {
  return std::string(literal, N - 1);
}

inline Fd listen_at(std::string const& path) {
  Fd fd{::socket(AF_UNIX, SOCK_STREAM, 0)};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd.get(), 8) != 0) {
    throw std::runtime_error{"cannot listen at " + path};
  }
  return fd;
}

/// A listener at `path` whose queue is full: it never accepts, and one connection already
/// waits in its queue, so that a further connect waits for room.
struct Stalled_listener {
  Fd listener;
  Fd waiting;
};
inline Stalled_listener stalled_listener_at(std::string const& path) {
  Stalled_listener stalled{Fd{::socket(AF_UNIX, SOCK_STREAM, 0)}, Fd{::socket(AF_UNIX, SOCK_STREAM, 0)}};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  auto const* raw = reinterpret_cast<sockaddr*>(&address);
  if (::bind(stalled.listener.get(), raw, sizeof(address)) != 0 || ::listen(stalled.listener.get(), 0) != 0 ||
      ::connect(stalled.waiting.get(), raw, sizeof(address)) != 0) {
    throw std::runtime_error{"cannot stall a listener at " + path};
  }
  return stalled;
}

inline Fd accept_one(Fd const& listener) { return Fd{::accept(listener.get(), nullptr, nullptr)}; }

/// A connected pair: first for the code under test, second for the raw peer.
inline std::pair<Fd, Fd> socket_pair() {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) throw std::runtime_error{"socketpair failed"};
  return {Fd{fds[0]}, Fd{fds[1]}};
}

inline void write_all(int fd, std::string const& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t const n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) throw std::runtime_error{"peer write failed"};
    done += static_cast<std::size_t>(n);
  }
}

/// Blocks until the other end has taken all that was sent on `fd`: a Unix socket counts the
/// bytes against their sender until the receiver reads them.
inline void wait_taken(int fd) {
  int pending = 0;
  while (::ioctl(fd, SIOCOUTQ, &pending) == 0 && pending > 0)
    std::this_thread::yield();
}

/// Sends `bytes` and returns once the other end has read them.
inline void send_taken(int fd, std::string const& bytes) {
  write_all(fd, bytes);
  wait_taken(fd);
}

/// Blocks until one NUL-terminated message has arrived; returns it without the NUL, or
/// what came before the peer closed.
inline std::string read_message(int fd) {
  std::string message;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\0')
    message.push_back(c);
  return message;
}

/// Everything that arrives until the other side closes.
inline std::string read_to_end(int fd) {
  std::string bytes;
  char buffer[512];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
    bytes.append(buffer, static_cast<std::size_t>(n));
  return bytes;
}

/// The calling thread, as a signal target and as the kernel names it.
struct Thread_id {
  pthread_t thread{::pthread_self()};
  pid_t tid{static_cast<pid_t>(::syscall(SYS_gettid))};
};

/// Interrupts a blocking call of another thread with SIGUSR1, as an application's own
/// signal would: its handler does nothing and asks for no restart of the call. The handler
/// stays installed while the object lives.
class Interrupter {
 public:
  Interrupter() {
    struct sigaction action {};
    action.sa_handler = [](int) { delivered().fetch_add(1); };
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    if (::sigaction(SIGUSR1, &action, &previous_) != 0) throw std::runtime_error{"sigaction failed"};
  }
  ~Interrupter() { ::sigaction(SIGUSR1, &previous_, nullptr); }
  Interrupter(Interrupter const&) = delete;
  Interrupter& operator=(Interrupter const&) = delete;

  /// Waits until `target` sleeps in a system call, signals it and waits until the handler ran.
  void interrupt(Thread_id const& target) const {
    while (!sleeping(target.tid))
      std::this_thread::yield();
    int const before = delivered().load();
    ::pthread_kill(target.thread, SIGUSR1);
    while (delivered().load() == before)
      std::this_thread::yield();
  }

 private:
  static std::atomic<int>& delivered() {
    static std::atomic<int> count{0};
    return count;
  }
  /// The state letter of /proc/self/task/<tid>/stat, after the parenthesised name.
  static bool sleeping(pid_t tid) {
    std::ifstream in{"/proc/self/task/" + std::to_string(tid) + "/stat"};
    std::string const stat{std::istreambuf_iterator<char>{in}, std::istreambuf_iterator<char>{}};
    std::size_t const end_of_name = stat.rfind(')');
    return end_of_name != std::string::npos && end_of_name + 2 < stat.size() && stat[end_of_name + 2] == 'S';
  }

  struct sigaction previous_ {};
};

}  // namespace em_test
