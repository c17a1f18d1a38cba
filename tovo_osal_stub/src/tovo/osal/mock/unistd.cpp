// The unistd forwarders of tovo::osal::posix and their mock class.

#include "tovo/osal/mock/unistd.h"

#include "library_tag.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

Call<int(int)> close_call{"close"};
Call<int(int)> fdatasync_call{"fdatasync"};
Call<long(int, void const*, unsigned long)> write_call{"write"};
Call<long(int, void*, unsigned long)> read_call{"read"};
Call<long(char const*, char*, unsigned long)> readlink_call{"readlink"};
Call<char*(char*, unsigned long)> getcwd_call{"getcwd"};
Call<int(char const*)> rmdir_call{"rmdir"};
Call<int(char const*, char const*)> symlink_call{"symlink"};
Call<int(char const*, char const*)> link_call{"link"};
Call<int(char const*)> unlink_call{"unlink"};
Call<int(char const*, unsigned int, unsigned int)> chown_call{"chown"};
Call<int(int*)> pipe_call{"pipe"};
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
    ON_CALL(*this, getcwd(_, _)).WillByDefault(Invoke(getcwd_call.real_action()));
    ON_CALL(*this, rmdir(_)).WillByDefault(Invoke(rmdir_call.real_action()));
    ON_CALL(*this, symlink(_, _)).WillByDefault(Invoke(symlink_call.real_action()));
    ON_CALL(*this, link(_, _)).WillByDefault(Invoke(link_call.real_action()));
    ON_CALL(*this, unlink(_)).WillByDefault(Invoke(unlink_call.real_action()));
    ON_CALL(*this, chown(_, _, _)).WillByDefault(Invoke(chown_call.real_action()));
    ON_CALL(*this, pipe(_)).WillByDefault(Invoke(pipe_call.real_action()));
  }
  tovo::mock::detail::Installation<12> installation;
  installation.add<&Unistd::close>(close_call.hook, this);
  installation.add<&Unistd::fdatasync>(fdatasync_call.hook, this);
  installation.add<&Unistd::write>(write_call.hook, this);
  installation.add<&Unistd::read>(read_call.hook, this);
  installation.add<&Unistd::readlink>(readlink_call.hook, this);
  installation.add<&Unistd::getcwd>(getcwd_call.hook, this);
  installation.add<&Unistd::rmdir>(rmdir_call.hook, this);
  installation.add<&Unistd::symlink>(symlink_call.hook, this);
  installation.add<&Unistd::link>(link_call.hook, this);
  installation.add<&Unistd::unlink>(unlink_call.hook, this);
  installation.add<&Unistd::chown>(chown_call.hook, this);
  installation.add<&Unistd::pipe>(pipe_call.hook, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Unistd::~Unistd() {
  disable_close();
  disable_fdatasync();
  disable_write();
  disable_read();
  disable_readlink();
  getcwd_call.hook.uninstall();
  disable_rmdir();
  disable_symlink();
  disable_link();
  disable_unlink();
  disable_chown();
  disable_pipe();
}

void Unistd::disable_close() { close_call.hook.uninstall(); }
void Unistd::disable_write() { write_call.hook.uninstall(); }
void Unistd::disable_read() { read_call.hook.uninstall(); }
void Unistd::disable_fdatasync() { fdatasync_call.hook.uninstall(); }
void Unistd::disable_readlink() { readlink_call.hook.uninstall(); }
void Unistd::disable_rmdir() { rmdir_call.hook.uninstall(); }
void Unistd::disable_symlink() { symlink_call.hook.uninstall(); }
void Unistd::disable_link() { link_call.hook.uninstall(); }
void Unistd::disable_unlink() { unlink_call.hook.uninstall(); }
void Unistd::disable_chown() { chown_call.hook.uninstall(); }
void Unistd::disable_pipe() { pipe_call.hook.uninstall(); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
int close(int fd) { return mock::close_call(fd); }
int fdatasync(int fd) { return mock::fdatasync_call(fd); }
long write(int fd, void const* buffer, unsigned long count) { return mock::write_call(fd, buffer, count); }
long read(int fd, void* buffer, unsigned long count) { return mock::read_call(fd, buffer, count); }
long readlink(char const* path, char* buffer, unsigned long size) { return mock::readlink_call(path, buffer, size); }
char* getcwd(char* buffer, unsigned long size) { return mock::getcwd_call(buffer, size); }
int rmdir(char const* path) { return mock::rmdir_call(path); }
int symlink(char const* target, char const* path) { return mock::symlink_call(target, path); }
int link(char const* target, char const* path) { return mock::link_call(target, path); }
int unlink(char const* path) { return mock::unlink_call(path); }
int chown(char const* path, unsigned int owner, unsigned int group) { return mock::chown_call(path, owner, group); }
int pipe(int* fds) { return mock::pipe_call(fds); }
}  // namespace tovo::osal::posix
