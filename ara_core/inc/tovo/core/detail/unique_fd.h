#pragma once
/// The owner of one descriptor: closes it with the libc close when destroyed or given
/// another, and hands it on when moved. A negative descriptor is none. And the move of a
/// descriptor above the standard streams. For the libraries' own sources, the platform
/// stand-ins, the tests and the benchmarks; not an interface of applications. An owner
/// belongs to one thread at a time.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace tovo::core::detail {

class Unique_fd {
 public:
  explicit Unique_fd(int fd = -1) noexcept : m_fd{fd} {}
  Unique_fd(Unique_fd&& other) noexcept : m_fd{other.release()} {}
  Unique_fd& operator=(Unique_fd&& other) noexcept {
    reset(other.release());
    return *this;
  }
  Unique_fd(Unique_fd const&) = delete;
  Unique_fd& operator=(Unique_fd const&) = delete;
  ~Unique_fd() { reset(); }

  int get() const noexcept { return m_fd; }
  explicit operator bool() const noexcept { return m_fd >= 0; }

  /// Gives the descriptor up without closing it.
  int release() noexcept { return std::exchange(m_fd, -1); }

  /// Closes the descriptor held (the result of close is of no use to an owner: the
  /// descriptor is gone either way) and takes `fd`.
  void reset(int fd = -1) noexcept {
    int const old = std::exchange(m_fd, fd);
    if (old >= 0) static_cast<void>(::close(old));
  }

 private:
  int m_fd;
};

/// Gives `fd` moved above standard input, output and error, its close-on-exec flag kept, or
/// as it is when it is above them already or negative; -1 with errno set, and `fd` closed,
/// when no descriptor above them is free. A descriptor that a library keeps for itself must
/// not take the place of a standard stream that the program began without, where what the
/// program prints or reads would reach it.
inline int above_standard(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int const flags = ::fcntl(fd, F_GETFD);
  int const moved =
      flags < 0 ? -1 : ::fcntl(fd, (flags & FD_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD, STDERR_FILENO + 1);
  // Under a descriptor limit of 3 or less the move fails with EINVAL: it is the limit.
  int const error = moved < 0 && errno == EINVAL ? EMFILE : errno;
  ::close(fd);
  errno = error;
  return moved;
}

}  // namespace tovo::core::detail
