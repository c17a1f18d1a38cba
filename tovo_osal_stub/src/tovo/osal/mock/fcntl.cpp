// The open and fcntl forwarders of tovo::osal::posix and their mock class.

#include "tovo/osal/mock/fcntl.h"

#include "library_tag.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

// The two forms of each call have their own hooks and caches over the same symbol.
Call<int(char const*, int)> open_2{"open"};
Call<int(char const*, int, unsigned int)> open_3{"open"};
Call<int(int, int)> fcntl_2{"fcntl"};
Call<int(int, int, int)> fcntl_3{"fcntl"};

using Open_2 = int (Fcntl::*)(char const*, int);
using Open_3 = int (Fcntl::*)(char const*, int, unsigned int);
using Fcntl_2 = int (Fcntl::*)(int, int);
using Fcntl_3 = int (Fcntl::*)(int, int, int);
}  // namespace

Fcntl::Fcntl(bool call_real) {
  using testing::_;
  if (call_real) {
    ON_CALL(*this, open(_, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_open_2));
    ON_CALL(*this, open(_, _, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_open_3));
    ON_CALL(*this, fcntl(_, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_fcntl_2));
    ON_CALL(*this, fcntl(_, _, _)).WillByDefault(testing::Invoke(this, &Fcntl::call_real_fcntl_3));
  }
  tovo::mock::detail::Installation<4> installation;
  installation.add<static_cast<Open_2>(&Fcntl::open)>(open_2.hook, this);
  installation.add<static_cast<Open_3>(&Fcntl::open)>(open_3.hook, this);
  installation.add<static_cast<Fcntl_2>(&Fcntl::fcntl)>(fcntl_2.hook, this);
  installation.add<static_cast<Fcntl_3>(&Fcntl::fcntl)>(fcntl_3.hook, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Fcntl::~Fcntl() {
  open_2.hook.uninstall();
  open_3.hook.uninstall();
  fcntl_2.hook.uninstall();
  fcntl_3.hook.uninstall();
}

int Fcntl::call_real_open_2(char const* path, int flags) { return open_2.real(path, flags); }
int Fcntl::call_real_open_3(char const* path, int flags, unsigned int mode) { return open_3.real(path, flags, mode); }
int Fcntl::call_real_fcntl_2(int fd, int command) { return fcntl_2.real(fd, command); }
int Fcntl::call_real_fcntl_3(int fd, int command, int argument) { return fcntl_3.real(fd, command, argument); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
int open(char const* path, int flags) { return mock::open_2(path, flags); }
int open(char const* path, int flags, unsigned int mode) { return mock::open_3(path, flags, mode); }
int fcntl(int fd, int command) { return mock::fcntl_2(fd, command); }
int fcntl(int fd, int command, int argument) { return mock::fcntl_3(fd, command, argument); }
}  // namespace tovo::osal::posix
