// The stat, mkdir, mode and getrusage forwarders of tovo::osal::posix and their mock
// classes.

#include "tovo/osal/mock/stat.h"

#include "library_tag.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
using tovo::mock::detail::Mock_hook;
using tovo::mock::detail::Real_function;
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

// The stat hooks keep the structure version of libc's versioned entry points __xstat and
// __lxstat, whose names the registration error gives. The real calls are the plain stat and
// lstat, which are the same calls and exist in every libc.
Mock_hook<int(int, char const*, struct ::stat*), Library> stat_hook{"__xstat"};
Mock_hook<int(int, char const*, struct ::stat*), Library> lstat_hook{"__lxstat"};
Real_function<int(char const*, struct ::stat*), Library> real_stat_function{"stat"};
Real_function<int(char const*, struct ::stat*), Library> real_lstat_function{"lstat"};
int real_stat(int /*version*/, char const* path, struct ::stat* buffer) { return real_stat_function(path, buffer); }
int real_lstat(int /*version*/, char const* path, struct ::stat* buffer) { return real_lstat_function(path, buffer); }

Call<int(char const*, unsigned int)> mkdir_call{"mkdir"};
Call<int(char const*, unsigned int)> chmod_call{"chmod"};
Call<int(int, unsigned int)> fchmod_call{"fchmod"};
Call<int(int, rusage*)> getrusage_call{"getrusage"};
}  // namespace

Stat::Stat() {
  tovo::mock::detail::Installation<5> installation;
  installation.add<&Stat::stat_wrapper>(stat_hook, this);
  installation.add<&Stat::lstat_wrapper>(lstat_hook, this);
  installation.add<&Stat::mkdir>(mkdir_call.hook, this);
  installation.add<&Stat::chmod>(chmod_call.hook, this);
  installation.add<&Stat::fchmod>(fchmod_call.hook, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Stat::~Stat() {
  stat_hook.uninstall();
  lstat_hook.uninstall();
  mkdir_call.hook.uninstall();
  chmod_call.hook.uninstall();
  fchmod_call.hook.uninstall();
}

int Stat::stat_wrapper(int /*version*/, char const* path, struct ::stat* buffer) { return stat(path, buffer); }
int Stat::lstat_wrapper(int /*version*/, char const* path, struct ::stat* buffer) { return lstat(path, buffer); }

MockResources::MockResources() { getrusage_call.hook.install<&MockResources::getrusage>(this); }
// googletest verifies the expectations as the mockers are destroyed.
MockResources::~MockResources() { getrusage_call.hook.uninstall(); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
int stat(char const* path, struct ::stat* buffer) { return mock::stat_hook.forward(mock::real_stat, 0, path, buffer); }
int lstat(char const* path, struct ::stat* buffer) {
  return mock::lstat_hook.forward(mock::real_lstat, 0, path, buffer);
}
int mkdir(char const* path, unsigned int mode) { return mock::mkdir_call(path, mode); }
int chmod(char const* path, unsigned int mode) { return mock::chmod_call(path, mode); }
int fchmod(int fd, unsigned int mode) { return mock::fchmod_call(fd, mode); }
int getrusage(int who, rusage* usage) { return mock::getrusage_call(who, usage); }
}  // namespace tovo::osal::posix
