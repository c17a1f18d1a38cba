#pragma once
/// The small state that a promise and its future share besides the standard pair: a
/// continuation that the producer triggers, and a callback that runs when the consumer
/// lets go of the future. Users of the pair attach both; the pair only runs or drops them.

#include <functional>
#include <memory>
#include <mutex>

namespace tovo::core::future_state {

/// Work to run once the result is stored (or the promise is broken).
class Continuation {
 public:
  virtual void run() = 0;
  virtual ~Continuation() = default;
};

/// Every member is guarded by `mutex`. The callback runs at most once, at the future's
/// destruction; the continuation at most once, by whoever takes it out.
struct State {
  std::mutex mutex;
  std::function<void()> callback;
  std::unique_ptr<Continuation> continuation;
};

}  // namespace tovo::core::future_state
