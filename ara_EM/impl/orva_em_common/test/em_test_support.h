#pragma once
// Temporary socket directories and a raw peer for tests of the execution-management
// libraries: the peer speaks bytes, so a test states the exact wire form it expects.

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>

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

}  // namespace em_test
