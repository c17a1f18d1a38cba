// The open and fcntl forwarders of tovo::osal::posix and their mock class.

#include "tovo/osal/mock/fcntl.h"

#include "library_tag.h"
#include "tovo/mock/detail/unistd_open_hooks.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

using Open_hooks = tovo::mock::detail::Open_hooks<Library>;

// The two forms of fcntl, like those of open, have their own hooks and caches over the
// one symbol.
Call<int(int, int)> fcntl_2{"fcntl"};
Call<int(int, int, int)> fcntl_3{"fcntl"};

using Fcntl_2 = int (Fcntl::*)(int, int);
using Fcntl_3 = int (Fcntl::*)(int, int, int);
}  // namespace

Fcntl::Fcntl(bool call_real) {
  using testing::_;
  if (call_real) {
    Open_hooks::default_to_real(*this);
    ON_CALL(*this, fcntl(_, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_fcntl_2));
    ON_CALL(*this, fcntl(_, _, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_fcntl_3));
  }
  tovo::mock::detail::Installation<4> installation;
  Open_hooks::install(installation, this);
  installation.add<static_cast<Fcntl_2>(&Fcntl::fcntl)>(fcntl_2.hook, this);
  installation.add<static_cast<Fcntl_3>(&Fcntl::fcntl)>(fcntl_3.hook, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Fcntl::~Fcntl() {
  Open_hooks::uninstall();
  fcntl_2.hook.uninstall();
  fcntl_3.hook.uninstall();
}

int Fcntl::call_real_open_2(char const* path, int flags) { return Open_hooks::open_2.real(path, flags); }
int Fcntl::call_real_open_3(char const* path, int flags, unsigned int mode) {
  return Open_hooks::open_3.real(path, flags, mode);
}
int Fcntl::call_real_fcntl_2(int fd, int command) { return fcntl_2.real(fd, command); }
int Fcntl::call_real_fcntl_3(int fd, int command, int argument) { return fcntl_3.real(fd, command, argument); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
int open(char const* path, int flags) { return mock::Open_hooks::open_2(path, flags); }
int open(char const* path, int flags, unsigned int mode) { return mock::Open_hooks::open_3(path, flags, mode); }
int fcntl(int fd, int command) { return mock::fcntl_2(fd, command); }
int fcntl(int fd, int command, int argument) { return mock::fcntl_3(fd, command, argument); }
}  // namespace tovo::osal::posix
