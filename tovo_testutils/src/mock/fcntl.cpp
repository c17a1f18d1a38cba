// The interposed open, glob, globfree and rename, and the Open, Glob and Stdio mocks.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <fcntl.h>

#include <cstdarg>

#include "library_tag.h"
#include "tovo/mock/detail/file_mocks_impl.h"
#include "tovo/mock/detail/unistd_open_hooks.h"
#include "tovo/testutils/mock/file.h"
#include "tovo/testutils/mock/open.h"

template class tovo::mock::Glob<tovo::testutils::mock::Library>;
template class tovo::mock::Stdio<tovo::testutils::mock::Library>;

namespace tovo::testutils::mock {
namespace {
using Open_hooks = tovo::mock::detail::Open_hooks<Library>;

// O_TMPFILE holds the bits of O_DIRECTORY: only all of them ask for a mode.
bool asks_for_mode(int flags) { return (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE; }

using H = tovo::mock::detail::File_hooks<Library>;
}  // namespace

Open::Open(bool call_real) {
  if (call_real) Open_hooks::default_to_real(*this);
  tovo::mock::detail::Installation<2> installation;
  Open_hooks::install(installation, this);
  installation.commit();
}

// googletest verifies the expectations as the mockers are destroyed.
Open::~Open() { Open_hooks::uninstall(); }

int Open::call_real_open_2(char const* path, int flags) { return Open_hooks::open_2.real(path, flags); }
int Open::call_real_open_3(char const* path, int flags, unsigned int mode) {
  return Open_hooks::open_3.real(path, flags, mode);
}

}  // namespace tovo::testutils::mock

namespace mock = tovo::testutils::mock;

// Those that libc declares non-throwing are declared so too: an exception inside them
// ends the process.
extern "C" {

int open(char const* path, int flags, ...) {
  if (!mock::asks_for_mode(flags)) return mock::Open_hooks::open_2(path, flags);
  std::va_list arguments;
  va_start(arguments, flags);
  auto const mode = static_cast<mode_t>(va_arg(arguments, unsigned int));
  va_end(arguments);
  return mock::Open_hooks::open_3(path, flags, mode);
}

int glob(char const* pattern, int flags, int (*on_error)(char const*, int), glob_t* result) noexcept {
  return mock::H::glob(pattern, flags, on_error, result);
}
void globfree(glob_t* result) noexcept { mock::H::globfree(result); }
int rename(char const* from, char const* to) noexcept { return mock::H::rename(from, to); }

}  // extern "C"
