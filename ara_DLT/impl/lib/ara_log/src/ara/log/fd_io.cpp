#include "ara/log/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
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

int above_standard(int fd) noexcept {
  if (fd < 0 || fd > STDERR_FILENO) return fd;
  int const moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  int const error = errno;
  ::close(fd);
  errno = error;
  return moved;
}

bool read_regular_file(std::string const& path, std::string& text) {
  struct Owned {
    int fd;
    ~Owned() {
      int const error = errno;
      if (fd >= 0) ::close(fd);
      errno = error;
    }
  } const file{above_standard(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
  if (file.fd < 0) return false;
  struct stat info {};
  if (::fstat(file.fd, &info) != 0) return false;
  if (!S_ISREG(info.st_mode)) {
    errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    return false;
  }
  text.clear();
  char chunk[4096];
  for (;;) {
    ssize_t const n = ::read(file.fd, chunk, sizeof chunk);
    if (n == 0) return true;
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    } else if (errno != EINTR) {
      return false;
    }
  }
}

}  // namespace ara::log
