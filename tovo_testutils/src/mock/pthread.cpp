// The interposed pthread_create, pthread_join, pthread_detach and sigaction, and their
// mocks.

#undef _FORTIFY_SOURCE  // our definitions meet libc's plain declarations
#include <pthread.h>
#include <csignal>

#include <utility>

#include "library_tag.h"
#include "tovo/mock/detail/thread_mocks_impl.h"
#include "tovo/testutils/mock/pthread.h"

template class tovo::mock::MThread<tovo::testutils::mock::Library>;
template class tovo::mock::Thread_join<tovo::testutils::mock::Library>;
template class tovo::mock::Thread_detach<tovo::testutils::mock::Library>;
template class tovo::mock::Signal<tovo::testutils::mock::Library>;

namespace tovo::testutils::mock {
void wait_for_thread_detach(std::function<void()> action) {
  tovo::mock::detail::wait_for_thread_detach<Library>(std::move(action));
}
}  // namespace tovo::testutils::mock

namespace {
using H = tovo::mock::detail::Thread_hooks<tovo::testutils::mock::Library>;
}  // namespace

// Those that libc declares non-throwing are declared so too: an exception inside them
// ends the process.
extern "C" {

int pthread_create(pthread_t* thread, pthread_attr_t const* attributes, void* (*start)(void*),
                   void* argument) noexcept {
  return H::pthread_create(thread, attributes, start, argument);
}
int pthread_join(pthread_t thread, void** result) { return H::pthread_join(thread, result); }
int pthread_detach(pthread_t thread) noexcept { return H::pthread_detach(thread); }
int sigaction(int signal, struct sigaction const* action, struct sigaction* previous) noexcept {
  return H::sigaction(signal, action, previous);
}

}  // extern "C"
