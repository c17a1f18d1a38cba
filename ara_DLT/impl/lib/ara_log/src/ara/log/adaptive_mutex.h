#pragma once
/// A mutex that spins briefly before it sleeps, for locks held only for a short write;
/// threads that queue for it then rarely pay for being put to sleep and woken.
///
/// One word: 0 free, 1 held, 2 held with sleepers. Taking a free lock is one
/// compare-and-swap and releasing it one exchange; the kernel is entered only when a thread
/// has to sleep or a sleeper has to be woken. Constant-initialised and trivially
/// destructible, so it works before static constructors and after static destructors.

#include <atomic>

namespace ara::log {

class Adaptive_mutex {
 public:
  constexpr Adaptive_mutex() noexcept = default;
  Adaptive_mutex(Adaptive_mutex const&) = delete;
  Adaptive_mutex& operator=(Adaptive_mutex const&) = delete;

  void lock() noexcept {
    int expected = 0;
    if (!state_.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed)) {
      lock_contended();
    }
  }
  void unlock() noexcept {
    if (state_.exchange(0, std::memory_order_release) == 2) wake_one();
  }

 private:
  void lock_contended() noexcept;
  void wake_one() noexcept;

  std::atomic<int> state_{0};
};

}  // namespace ara::log
