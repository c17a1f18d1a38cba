// The interposed ioctl: whatever the request, the one argument after it passes on as a
// pointer-sized value.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <sys/ioctl.h>

#include <cstdarg>

#include "library_tag.h"
#include "tovo/mock/detail/thread_mocks_impl.h"
#include "tovo/testutils/mock/pthread.h"

template class tovo::mock::Ioctl<tovo::testutils::mock::Library>;

// Non-throwing, as libc declares it: an exception inside ends the process.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept {
  std::va_list arguments;
  va_start(arguments, request);
  void* const argument = va_arg(arguments, void*);
  va_end(arguments);
  return tovo::mock::detail::Thread_hooks<tovo::testutils::mock::Library>::ioctl(fd, request, argument);
}
