// The statvfs and getenv forwarders of tovo::osal::posix and their mock classes.

#include "tovo/osal/mock/file.h"

#include "library_tag.h"
#include "tovo/osal/posix.h"

namespace tovo::osal::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

Call<int(char const*, struct ::statvfs*)> statvfs_call{"statvfs"};
Call<char*(char const*)> getenv_call{"getenv"};
}  // namespace

Statvfs::Statvfs() { statvfs_call.hook.install<&Statvfs::statvfs>(this); }
// googletest verifies the expectations as the mockers are destroyed.
Statvfs::~Statvfs() {  // NOLINT(bugprone-exception-escape)
  statvfs_call.hook.uninstall();
}

Stdlib::Stdlib() { getenv_call.hook.install<&Stdlib::getenv>(this); }
// googletest verifies the expectations as the mockers are destroyed.
Stdlib::~Stdlib() {  // NOLINT(bugprone-exception-escape)
  getenv_call.hook.uninstall();
}

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
int statvfs(char const* path, struct ::statvfs* buffer) { return mock::statvfs_call(path, buffer); }
char* getenv(char const* name) { return mock::getenv_call(name); }
}  // namespace tovo::osal::posix
