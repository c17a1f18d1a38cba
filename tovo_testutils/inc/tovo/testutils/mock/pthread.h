#pragma once
/// Mocks of libc's thread, signal and ioctl calls (see
/// tovo/testutils/mock/interposers.h and tovo/mock/thread_mocks.h), and the wait for a
/// thread to be detached.

#include <functional>

#include "tovo/mock/thread_mocks.h"
#include "tovo/testutils/mock/library.h"

namespace tovo::testutils::mock {
using Ioctl = tovo::mock::Ioctl<Library>;
using MThread = tovo::mock::MThread<Library>;
using Thread_join = tovo::mock::Thread_join<Library>;
using Thread_detach = tovo::mock::Thread_detach<Library>;
using Signal = tovo::mock::Signal<Library>;

/// Runs `action`, then waits until the first pthread_detach of the process, whoever makes
/// it, has really detached its thread; polls every 10 ms and has no time-out. A further
/// detach meanwhile is reported by googletest and still detaches its thread. Throws
/// std::logic_error, before running `action`, while another Thread_detach lives.
void wait_for_thread_detach(std::function<void()> action);
}  // namespace tovo::testutils::mock

extern template class tovo::mock::Ioctl<tovo::testutils::mock::Library>;
extern template class tovo::mock::MThread<tovo::testutils::mock::Library>;
extern template class tovo::mock::Thread_join<tovo::testutils::mock::Library>;
extern template class tovo::mock::Thread_detach<tovo::testutils::mock::Library>;
extern template class tovo::mock::Signal<tovo::testutils::mock::Library>;
