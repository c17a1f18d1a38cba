// The interposed close, fdatasync, write, read and readlink, and their mock.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <unistd.h>

#include "library_tag.h"
#include "tovo/testutils/mock/unistd.h"

namespace tovo::testutils::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

Call<int(int)> close_call{"close"};
Call<int(int)> fdatasync_call{"fdatasync"};
Call<long(int, void const*, unsigned long)> write_call{"write"};
Call<long(int, void*, unsigned long)> read_call{"read"};
Call<long(char const*, char*, unsigned long)> readlink_call{"readlink"};
}  // namespace

Unistd::Unistd(bool call_real) {
  using testing::_;
  using testing::Invoke;
  if (call_real) {
    ON_CALL(*this, read(_, _, _)).WillByDefault(Invoke(read_call.real_action()));
    ON_CALL(*this, close(_)).WillByDefault(Invoke(close_call.real_action()));
    ON_CALL(*this, write(_, _, _)).WillByDefault(Invoke(write_call.real_action()));
    ON_CALL(*this, fdatasync(_)).WillByDefault(Invoke(fdatasync_call.real_action()));
    ON_CALL(*this, readlink(_, _, _)).WillByDefault(Invoke(readlink_call.real_action()));
  }
  tovo::mock::detail::Installation<5> installation;
  installation.add<&Unistd::close>(close_call.hook, this);
  installation.add<&Unistd::fdatasync>(fdatasync_call.hook, this);
  installation.add<&Unistd::write>(write_call.hook, this);
  installation.add<&Unistd::read>(read_call.hook, this);
  installation.add<&Unistd::readlink>(readlink_call.hook, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Unistd::~Unistd() {
  disable_close();
  disable_fdatasync();
  disable_write();
  disable_read();
  disable_readlink();
}

void Unistd::disable_close() { close_call.hook.uninstall(); }
void Unistd::disable_write() { write_call.hook.uninstall(); }
void Unistd::disable_read() { read_call.hook.uninstall(); }
void Unistd::disable_fdatasync() { fdatasync_call.hook.uninstall(); }
void Unistd::disable_readlink() { readlink_call.hook.uninstall(); }

}  // namespace tovo::testutils::mock

namespace mock = tovo::testutils::mock;

// Those that libc declares non-throwing are declared so too: an exception inside them
// ends the process.
extern "C" {

int close(int fd) { return mock::close_call(fd); }
int fdatasync(int fd) { return mock::fdatasync_call(fd); }
ssize_t write(int fd, void const* buffer, size_t count) { return mock::write_call(fd, buffer, count); }
ssize_t read(int fd, void* buffer, size_t count) { return mock::read_call(fd, buffer, count); }
ssize_t readlink(char const* path, char* buffer, size_t size) noexcept {
  return mock::readlink_call(path, buffer, size);
}

}  // extern "C"
