// Calls close(-1) from its initialiser, which runs before those of the interposing
// library, and from its finaliser, which runs after that library's; a wrong answer in the
// finaliser ends the process with status 3.

#include <unistd.h>

#include <cerrno>

namespace {
int early_errno = 0;

__attribute__((constructor)) void close_early() {
  errno = 0;
  if (close(-1) == -1) early_errno = errno;
}

__attribute__((destructor)) void close_late() {
  errno = 0;
  if (close(-1) != -1 || errno != EBADF) _exit(3);
}
}  // namespace

extern "C" int interposer_probe_early_errno();
int interposer_probe_early_errno() { return early_errno; }
