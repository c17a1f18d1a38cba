#pragma once
// The client end of the execution manager's socket, opened the same way by the ara::exec
// common library and by the readiness library, which may not link each other. Each brings
// its own way to the system calls and its own descriptor guard.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <system_error>

// Hidden: each library keeps its own copy, and neither exports it.
#pragma GCC visibility push(hidden)
namespace ara::exec::detail {

/// The longest socket path that a sockaddr_un holds with its terminating NUL.
constexpr std::size_t kMaxSocketPathLength = 107;

inline std::string system_message(int error) { return std::error_code{error, std::system_category()}.message(); }

[[noreturn]] inline void throw_system_error(int error, std::string const& text) {
  throw std::system_error{error, std::system_category(), text};
}

/// A Unix stream socket connected to `path`, set non-blocking and closed on exec. `calls` makes the system
/// calls: `socket(domain, type, protocol)`, `set_send_timeout(fd, timeval)`,
/// `connect(fd, address, length)`, `get_flags(fd)` and `set_flags(fd, flags)`, each setting
/// errno when it fails. A manager whose listen queue is full makes connect wait, at most
/// `timeout_ms` in all (signals included); then connect fails with EAGAIN. A path longer
/// than kMaxSocketPathLength throws `Config_error`; a failed call throws std::system_error
/// with errno and the call's name. On every failure a `Guard` built from the descriptor
/// closes it.
template <class Guard, class Config_error, class Calls>
int connect_nonblocking_socket(std::string const& path, Calls&& calls, int timeout_ms) {
  if (path.size() > kMaxSocketPathLength) {
    throw Config_error{"connect_client_socket: socket name too long (max=" + std::to_string(kMaxSocketPathLength) +
                       "): " + path.substr(0, 50) + "..."};
  }
  // Close-on-exec from the start: a program that a child runs (while another thread may
  // fork at any moment) must not keep the manager's end of the connection open.
  int const fd = calls.socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    int const error = errno;
    throw_system_error(error, "socket() call failed: " + system_message(error));
  }
  Guard guard{fd};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), kMaxSocketPathLength));
  auto const deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds{std::max(timeout_ms, 1)};
  while (true) {
    // A blocking connect of a Unix socket waits for room in the listen queue no longer than
    // the send time-out.
    auto const left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now());
    auto const wait = std::max<std::chrono::microseconds::rep>(left.count(), 1);
    timeval const limit{static_cast<time_t>(wait / 1000000), static_cast<suseconds_t>(wait % 1000000)};
    if (calls.set_send_timeout(fd, limit) != 0) throw_system_error(errno, "setsockopt(SO_SNDTIMEO) failed");
    if (calls.connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) == 0) break;
    int const error = errno;
    if (error != EINTR || std::chrono::steady_clock::now() >= deadline) {
      throw_system_error(error == EINTR ? EAGAIN : error, "connect(" + path + ") failed");
    }
  }
  int const flags = calls.get_flags(fd);
  if (flags == -1) throw_system_error(errno, "fcntl(F_GETFL," + path + ") failed");
  if (calls.set_flags(fd, flags | O_NONBLOCK) == -1) {
    throw_system_error(errno, "fcntl(F_SETFL, O_NONBLOCK" + path + ") failed");
  }
  guard.fd = -1;
  return fd;
}

}  // namespace ara::exec::detail
#pragma GCC visibility pop
