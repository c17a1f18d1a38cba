#include "ara/log/fd_io.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace ara::log {
namespace {

/// Waits until `fd` takes output again; false when it never will.
bool wait_writable(int fd) noexcept {
  pollfd entry{fd, POLLOUT, 0};
  for (;;) {
    int const n = ::poll(&entry, 1, -1);
    if (n > 0) return (entry.revents & (POLLERR | POLLNVAL)) == 0;
    if (n < 0 && errno != EINTR) return false;
  }
}

template <class Write>
std::size_t write_whole(int fd, std::size_t size, Write&& write) noexcept {
  std::size_t done = 0;
  while (done < size) {
    ssize_t const n = write(done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      if (!wait_writable(fd)) break;
    } else {
      break;
    }
  }
  return done;
}

}  // namespace

std::size_t write_all(int fd, void const* data, std::size_t size) noexcept {
  auto const* bytes = static_cast<char const*>(data);
  return write_whole(fd, size, [&](std::size_t done) { return ::write(fd, bytes + done, size - done); });
}

std::size_t write_all_at(int fd, void const* data, std::size_t size, off_t offset) noexcept {
  auto const* bytes = static_cast<char const*>(data);
  return write_whole(fd, size, [&](std::size_t done) {
    return ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
  });
}

}  // namespace ara::log
