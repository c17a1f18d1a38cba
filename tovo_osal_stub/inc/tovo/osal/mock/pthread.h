#pragma once
/// Thread, signal and ioctl mocks of the OS abstraction (rules: tovo/mock/socket_mocks.h),
/// and the wait for a thread of the code under test to be detached.

#include <functional>

#include "tovo/mock/thread_mocks.h"
#include "tovo/osal/mock/library.h"

namespace tovo::osal::mock {
using Ioctl = tovo::mock::Ioctl<Library>;
using MThread = tovo::mock::MThread<Library>;
using Thread_join = tovo::mock::Thread_join<Library>;
using Thread_detach = tovo::mock::Thread_detach<Library>;
using Signal = tovo::mock::Signal<Library>;

/// Runs `action`, then waits until one tovo::osal::posix::pthread_detach, from any thread,
/// has really detached its thread; polls every 10 ms and has no time-out. A detach that
/// arrives while the wait sets itself up is held back until it can be the awaited one; a
/// second detach meanwhile is reported by googletest and still detaches its thread. Throws
/// std::logic_error, before running `action`, while another Thread_detach lives; an
/// exception from `action` leaves after the expectation has been checked.
void wait_for_thread_detach(std::function<void()> action);
}  // namespace tovo::osal::mock

extern template class tovo::mock::Ioctl<tovo::osal::mock::Library>;
extern template class tovo::mock::MThread<tovo::osal::mock::Library>;
extern template class tovo::mock::Thread_join<tovo::osal::mock::Library>;
extern template class tovo::mock::Thread_detach<tovo::osal::mock::Library>;
extern template class tovo::mock::Signal<tovo::osal::mock::Library>;
