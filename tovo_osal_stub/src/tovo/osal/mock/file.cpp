// The glob, statvfs, rename and getenv forwarders of tovo::osal::posix and their mock
// classes.

#include "tovo/osal/mock/file.h"

#include "library_tag.h"
#include "tovo/mock/detail/file_mocks_impl.h"
#include "tovo/osal/posix.h"

template class tovo::mock::Glob<tovo::osal::mock::Library>;
template class tovo::mock::Stdio<tovo::osal::mock::Library>;

namespace tovo::osal::mock {
namespace {
template <class Signature>
using Call = tovo::mock::detail::Hooked_call<Signature, Library>;

Call<int(char const*, struct ::statvfs*)> statvfs_call{"statvfs"};
Call<char*(char const*)> getenv_call{"getenv"};
}  // namespace

Statvfs::Statvfs() { statvfs_call.hook.install<&Statvfs::statvfs>(this); }
// googletest verifies the expectations as the mockers are destroyed.
Statvfs::~Statvfs() { statvfs_call.hook.uninstall(); }

Stdlib::Stdlib() { getenv_call.hook.install<&Stdlib::getenv>(this); }
// googletest verifies the expectations as the mockers are destroyed.
Stdlib::~Stdlib() { getenv_call.hook.uninstall(); }

}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
namespace {
using H = tovo::mock::detail::File_hooks<mock::Library>;
}  // namespace

int glob(char const* pattern, int flags, int (*on_error)(char const*, int), glob_t* result) {
  return H::glob(pattern, flags, on_error, result);
}
void globfree(glob_t* result) { H::globfree(result); }
int rename(char const* from, char const* to) { return H::rename(from, to); }
int statvfs(char const* path, struct ::statvfs* buffer) { return mock::statvfs_call(path, buffer); }
char* getenv(char const* name) { return mock::getenv_call(name); }
}  // namespace tovo::osal::posix
