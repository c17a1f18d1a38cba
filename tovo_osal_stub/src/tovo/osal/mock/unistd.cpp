// The unistd forwarders of tovo::osal::posix and their mock class.

#include "tovo/osal/mock/unistd.h"

#include "library_tag.h"
#include "tovo/mock/detail/unistd_open_hooks.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
// Each Call object carries the hook that Unistd installs into, the real function as a default
// action, and the call operator that the posix forwarders at the end use.
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;
using Common = tovo::mock::detail::Unistd_hooks<Library>;

// The calls after the five that both mock libraries' Unistd have.
Call<char*(char*, unsigned long)> getcwd_call{"getcwd"};
Call<int(char const*)> rmdir_call{"rmdir"};
Call<int(char const*, char const*)> symlink_call{"symlink"};
Call<int(char const*, char const*)> link_call{"link"};
Call<int(char const*)> unlink_call{"unlink"};
Call<int(char const*, unsigned int, unsigned int)> chown_call{"chown"};
Call<int(int*)> pipe_call{"pipe"};
}  // namespace

// The real defaults are set before any hook is installed, since a call from another thread may
// land on the object as soon as its hooks are in place. With `call_real` false no default is set,
// so an unscripted method gives googlemock's zero value: 0, or nullptr for getcwd.
Unistd::Unistd(bool call_real) {
  using testing::_;
  using testing::Invoke;
  if (call_real) {
    Common::default_to_real(*this);
    ON_CALL(*this, getcwd(_, _)).WillByDefault(Invoke(getcwd_call.real_action()));
    ON_CALL(*this, rmdir(_)).WillByDefault(Invoke(rmdir_call.real_action()));
    ON_CALL(*this, symlink(_, _)).WillByDefault(Invoke(symlink_call.real_action()));
    ON_CALL(*this, link(_, _)).WillByDefault(Invoke(link_call.real_action()));
    ON_CALL(*this, unlink(_)).WillByDefault(Invoke(unlink_call.real_action()));
    ON_CALL(*this, chown(_, _, _)).WillByDefault(Invoke(chown_call.real_action()));
    ON_CALL(*this, pipe(_)).WillByDefault(Invoke(pipe_call.real_action()));
  }
  // 12 is the five common hooks plus the seven added below, so the number has to follow when a
  // call is added.
  tovo::mock::detail::Installation<12> installation;
  // The order of installation decides which name a refusal reports: the common hooks come first,
  // so a second Unistd normally fails on close.
  Common::install(installation, this);
  installation.add<&Unistd::getcwd>(getcwd_call.hook, this);
  installation.add<&Unistd::rmdir>(rmdir_call.hook, this);
  installation.add<&Unistd::symlink>(symlink_call.hook, this);
  installation.add<&Unistd::link>(link_call.hook, this);
  installation.add<&Unistd::unlink>(unlink_call.hook, this);
  installation.add<&Unistd::chown>(chown_call.hook, this);
  installation.add<&Unistd::pipe>(pipe_call.hook, this);
  // Until this commit the hooks are provisional: if another object already holds one, the
  // constructor throws and those taken before it are given back.
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Unistd::~Unistd() {
  // A hook that a disable_ method has already freed is uninstalled again here, so uninstall must
  // accept an empty hook.
  Common::uninstall();
  getcwd_call.hook.uninstall();
  disable_rmdir();
  disable_symlink();
  disable_link();
  disable_unlink();
  disable_chown();
  disable_pipe();
}

// The disable_ methods need no object, because the hooks are shared by the whole process.
// Afterwards the forwarder reaches the real function, while the object's other calls stay mocked.
void Unistd::disable_close() { Common::close.hook.uninstall(); }
void Unistd::disable_write() { Common::write.hook.uninstall(); }
void Unistd::disable_read() { Common::read.hook.uninstall(); }
void Unistd::disable_fdatasync() { Common::fdatasync.hook.uninstall(); }
void Unistd::disable_readlink() { Common::readlink.hook.uninstall(); }
void Unistd::disable_rmdir() { rmdir_call.hook.uninstall(); }
void Unistd::disable_symlink() { symlink_call.hook.uninstall(); }
void Unistd::disable_link() { link_call.hook.uninstall(); }
void Unistd::disable_unlink() { unlink_call.hook.uninstall(); }
void Unistd::disable_chown() { chown_call.hook.uninstall(); }
void Unistd::disable_pipe() { pipe_call.hook.uninstall(); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
namespace {
using Common = mock::Common;
}  // namespace

// Each forwarder runs the method of the installed Unistd, or the real function while its hook is
// empty.
int close(int fd) { return Common::close(fd); }
int fdatasync(int fd) { return Common::fdatasync(fd); }
long write(int fd, void const* buffer, unsigned long count) { return Common::write(fd, buffer, count); }
long read(int fd, void* buffer, unsigned long count) { return Common::read(fd, buffer, count); }
long readlink(char const* path, char* buffer, unsigned long size) { return Common::readlink(path, buffer, size); }
char* getcwd(char* buffer, unsigned long size) { return mock::getcwd_call(buffer, size); }
int rmdir(char const* path) { return mock::rmdir_call(path); }
int symlink(char const* target, char const* path) { return mock::symlink_call(target, path); }
int link(char const* target, char const* path) { return mock::link_call(target, path); }
int unlink(char const* path) { return mock::unlink_call(path); }
int chown(char const* path, unsigned int owner, unsigned int group) { return mock::chown_call(path, owner, group); }
int pipe(int* fds) { return mock::pipe_call(fds); }
}  // namespace tovo::osal::posix
