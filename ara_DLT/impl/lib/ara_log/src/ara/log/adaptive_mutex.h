#pragma once
/// A mutex that spins briefly before it sleeps, for locks held only for a short write;
/// threads that queue for it then rarely pay for being put to sleep and woken.

#include <pthread.h>

namespace ara::log {

class Adaptive_mutex {
 public:
  Adaptive_mutex() = default;
  Adaptive_mutex(Adaptive_mutex const&) = delete;
  Adaptive_mutex& operator=(Adaptive_mutex const&) = delete;

  void lock() noexcept { pthread_mutex_lock(&mutex_); }
  void unlock() noexcept { pthread_mutex_unlock(&mutex_); }

 private:
  pthread_mutex_t mutex_ = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
};

}  // namespace ara::log
