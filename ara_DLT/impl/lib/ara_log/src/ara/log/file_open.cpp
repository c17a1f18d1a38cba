#include "ara/log/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace ara::log {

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
