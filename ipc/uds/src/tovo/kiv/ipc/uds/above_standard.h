#pragma once
// No descriptor of a channel, a listener or a wake-up pipe is 0, 1 or 2: in a process that
// began with those closed, what the program prints or reads as its standard streams would
// otherwise go into a socket or a pipe of ours.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "tovo/osal/posix.h"

namespace tovo::kiv::ipc::uds {

/// Gives `fd` moved above the standard descriptors, its close-on-exec flag kept, or as it is
/// when it is above them already; -1 with errno set, and `fd` closed, when it cannot be moved.
inline int above_standard(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int const flags = tovo::osal::posix::fcntl(fd, F_GETFD);
  int const moved = flags < 0 ? -1
                              : tovo::osal::posix::fcntl(fd, (flags & FD_CLOEXEC) != 0 ? F_DUPFD_CLOEXEC : F_DUPFD,
                                                         STDERR_FILENO + 1);
  int const error = errno;
  tovo::osal::posix::close(fd);
  errno = error;
  return moved;
}

}  // namespace tovo::kiv::ipc::uds
