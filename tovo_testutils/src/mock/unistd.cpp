// The interposed close, fdatasync, write, read and readlink, and their mock.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <unistd.h>

#include "library_tag.h"
#include "tovo/mock/detail/unistd_open_hooks.h"
#include "tovo/testutils/mock/unistd.h"

namespace tovo::testutils::mock {
namespace {
using H = tovo::mock::detail::Unistd_hooks<Library>;
}  // namespace

Unistd::Unistd(bool call_real) {
  if (call_real) H::default_to_real(*this);
  tovo::mock::detail::Installation<5> installation;
  H::install(installation, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Unistd::~Unistd() { H::uninstall(); }

void Unistd::disable_close() { H::close.hook.uninstall(); }
void Unistd::disable_write() { H::write.hook.uninstall(); }
void Unistd::disable_read() { H::read.hook.uninstall(); }
void Unistd::disable_fdatasync() { H::fdatasync.hook.uninstall(); }
void Unistd::disable_readlink() { H::readlink.hook.uninstall(); }

}  // namespace tovo::testutils::mock

namespace {
using H = tovo::testutils::mock::H;
}  // namespace

// Those that libc declares non-throwing are declared so too: an exception inside them
// ends the process.
extern "C" {

int close(int fd) { return H::close(fd); }
int fdatasync(int fd) { return H::fdatasync(fd); }
ssize_t write(int fd, void const* buffer, size_t count) { return H::write(fd, buffer, count); }
ssize_t read(int fd, void* buffer, size_t count) { return H::read(fd, buffer, count); }
ssize_t readlink(char const* path, char* buffer, size_t size) noexcept { return H::readlink(path, buffer, size); }

}  // extern "C"
