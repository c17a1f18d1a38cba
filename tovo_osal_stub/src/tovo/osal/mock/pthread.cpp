// The thread, signal and ioctl forwarders of tovo::osal::posix and their mock classes.

#include "tovo/osal/mock/pthread.h"

#include <utility>

#include "library_tag.h"
#include "tovo/mock/detail/thread_mocks_impl.h"
#include "tovo/osal/posix.h"

// The member definitions sit in the implementation header, so these explicit instantiations emit
// them here for this tag. Units that include only the mock header then find the constructors and
// destructors at link time.
template class tovo::mock::Ioctl<tovo::osal::mock::Library>;
template class tovo::mock::MThread<tovo::osal::mock::Library>;
template class tovo::mock::Thread_join<tovo::osal::mock::Library>;
template class tovo::mock::Thread_detach<tovo::osal::mock::Library>;
template class tovo::mock::Signal<tovo::osal::mock::Library>;

namespace tovo::osal::mock {
// Moves action on because the template accepts only an rvalue. The wait has no time limit: action
// must lead to a pthread_detach that passes through this library's hook, or the call does not
// return.
void wait_for_thread_detach(std::function<void()> action) {
  tovo::mock::detail::wait_for_thread_detach<Library>(std::move(action));
}
}  // namespace tovo::osal::mock

namespace tovo::osal::posix {
namespace {
using H = tovo::mock::detail::Thread_hooks<mock::Library>;
}  // namespace

int ioctl(int fd, unsigned long request, void* argument) { return H::ioctl(fd, request, argument); }
int pthread_create(unsigned long* thread, pthread_attr_t const* attributes, void* (*start)(void*), void* argument) {
  return H::pthread_create(thread, attributes, start, argument);
}
int pthread_join(unsigned long thread, void** result) { return H::pthread_join(thread, result); }
int pthread_detach(unsigned long thread) { return H::pthread_detach(thread); }
int sigaction(int signal, struct ::sigaction const* action, struct ::sigaction* previous) {
  return H::sigaction(signal, action, previous);
}

}  // namespace tovo::osal::posix
