#include "ara/log/adaptive_mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace ara::log {
namespace {

/// How often a waiter looks at the word before it sleeps: about as long as a short write
/// under the lock takes.
constexpr int kSpins = 100;

void pause() noexcept {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield" ::: "memory");
#endif
}

int* word(std::atomic<int>& state) noexcept {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  return reinterpret_cast<int*>(&state);
}

}  // namespace

void Adaptive_mutex::lock_contended() noexcept {
  for (int spin = 0; spin < kSpins; ++spin) {
    pause();
    int expected = 0;
    if (state_.load(std::memory_order_relaxed) == 0 &&
        state_.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      return;
    }
  }
  // From here on the word says 2 while this thread waits, so that the holder wakes it.
  while (state_.exchange(2, std::memory_order_acquire) != 0)
    ::syscall(SYS_futex, word(state_), FUTEX_WAIT_PRIVATE, 2, nullptr, nullptr, 0);
}

void Adaptive_mutex::wake_one() noexcept {
  ::syscall(SYS_futex, word(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

}  // namespace ara::log
