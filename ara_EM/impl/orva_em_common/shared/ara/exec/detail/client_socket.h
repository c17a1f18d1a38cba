#pragma once
// The client end of the execution manager's socket, opened the same way by the ara::exec
// common library and by the readiness library, which may not link each other. Each brings
// its own way to the system calls and its own descriptor guard.

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <algorithm>
#include <cerrno>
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

/// A Unix stream socket connected to `path` and set non-blocking. `calls` makes the system
/// calls: `socket(domain, type, protocol)`, `connect(fd, address, length)`, `get_flags(fd)`
/// and `set_flags(fd, flags)`, each setting errno when it fails. A path longer than
/// kMaxSocketPathLength throws `Config_error`; a failed call throws std::system_error with
/// errno and the call's name. On every failure a `Guard` built from the descriptor closes it.
template <class Guard, class Config_error, class Calls>
int connect_nonblocking_socket(std::string const& path, Calls&& calls) {
  if (path.size() > kMaxSocketPathLength) {
    throw Config_error{"connect_client_socket: socket name too long (max=" + std::to_string(kMaxSocketPathLength) +
                       "): " + path.substr(0, 50) + "..."};
  }
  int const fd = calls.socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) {
    int const error = errno;
    throw_system_error(error, "socket() call failed: " + system_message(error));
  }
  Guard guard{fd};
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.data(), std::min(path.size(), kMaxSocketPathLength));
  if (calls.connect(fd, reinterpret_cast<sockaddr const*>(&address), sizeof(address)) < 0) {
    throw_system_error(errno, "connect(" + path + ") failed");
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
