#pragma once
/// The hooks and the operations of the thread, signal and device-control mock classes,
/// and the wait for a detached thread. Included by the source units of each
/// mock library after it has completed its `Library` tag.

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "tovo/mock/detail/mock_hook.h"
#include "tovo/mock/thread_mocks.h"

namespace tovo::mock {
namespace detail TOVO_MOCK_HIDDEN {

template <class Library>
struct Thread_hooks {
  using Start = void* (*)(void*);
  static inline Hooked_call<int(int, unsigned long, void*), Library> ioctl{"ioctl"};
  static inline Hooked_call<int(unsigned long*, pthread_attr_t const*, Start, void*), Library> pthread_create{
      "pthread_create"};
  static inline Hooked_call<int(unsigned long, void**), Library, false> pthread_join{"pthread_join"};
  static inline Hooked_call<int(unsigned long), Library> pthread_detach{"pthread_detach"};
  static inline Hooked_call<int(int, struct ::sigaction const*, struct ::sigaction*), Library> sigaction{"sigaction"};
};

/// Runs `action` and returns once one pthread_detach has passed through a mock of its own
/// and really detached its thread. Calls that arrive while the mock is being set up wait
/// on the hook until its expectation stands, so the first of them is the one awaited;
/// every further call is reported by googletest and still detaches its thread.
template <class Library>
void wait_for_thread_detach(std::function<void()>&& action) {
  auto held = Thread_hooks<Library>::pthread_detach.hook.hold();
  Thread_detach<Library> detach_mock(true);
  std::atomic<bool> detached{false};
  EXPECT_CALL(detach_mock, pthread_detach(testing::_)).WillOnce([&](unsigned long thread) {
    int const result = detach_mock.call_real_pthread_detach(thread);
    detached.store(true);
    return result;
  });
  held.unlock();
  action();
  while (!detached.load())
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace TOVO_MOCK_HIDDEN
}  // namespace tovo::mock

namespace tovo::mock {

template <class L>
Ioctl<L>::Ioctl(bool call_real) {
  using H = detail::Thread_hooks<L>;
  if (call_real) ON_CALL(*this, ioctl(testing::_, testing::_, testing::_)).WillByDefault(H::ioctl.real_action());
  H::ioctl.hook.template install<&Ioctl::ioctl>(this);
}
template <class L>
Ioctl<L>::~Ioctl() {
  detail::Thread_hooks<L>::ioctl.hook.uninstall();
}

template <class L>
MThread<L>::MThread() {
  detail::Thread_hooks<L>::pthread_create.hook.template install<&MThread::pthread_create>(this);
}
template <class L>
MThread<L>::~MThread() {
  detail::Thread_hooks<L>::pthread_create.hook.uninstall();
}

template <class L>
Thread_join<L>::Thread_join(bool call_real) {
  using H = detail::Thread_hooks<L>;
  if (call_real) ON_CALL(*this, pthread_join(testing::_, testing::_)).WillByDefault(H::pthread_join.real_action());
  H::pthread_join.hook.template install<&Thread_join::pthread_join>(this);
}
template <class L>
Thread_join<L>::~Thread_join() {
  detail::Thread_hooks<L>::pthread_join.hook.uninstall();
}

template <class L>
Thread_detach<L>::Thread_detach(bool call_real) {
  using H = detail::Thread_hooks<L>;
  if (call_real) ON_CALL(*this, pthread_detach(testing::_)).WillByDefault(H::pthread_detach.real_action());
  H::pthread_detach.hook.template install<&Thread_detach::pthread_detach>(this);
}
template <class L>
Thread_detach<L>::~Thread_detach() {
  detail::Thread_hooks<L>::pthread_detach.hook.uninstall();
}
template <class L>
int Thread_detach<L>::call_real_pthread_detach(unsigned long thread) const {
  return detail::Thread_hooks<L>::pthread_detach.real(thread);
}

template <class L>
Signal<L>::Signal() {
  detail::Thread_hooks<L>::sigaction.hook.template install<&Signal::sigaction>(this);
}
template <class L>
Signal<L>::~Signal() {
  detail::Thread_hooks<L>::sigaction.hook.uninstall();
}

}  // namespace tovo::mock
