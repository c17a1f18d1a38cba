#include "ara/log/file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "tovo/core/detail/unique_fd.h"

namespace ara::log {

bool read_regular_file(std::string const& path, std::string& text) {
  struct Owned {
    int fd;
    ~Owned() {
      int const error = errno;
      if (fd >= 0) ::close(fd);
      errno = error;
    }
  } const file{tovo::core::detail::above_standard(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC))};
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
