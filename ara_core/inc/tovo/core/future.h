#pragma once
/// The consuming side of one asynchronous result (see promise.h for the producer).
/// A future is movable, not copyable; one thread at a time may use it. In a build without
/// exceptions, each place that would throw ends the process instead.

#include <chrono>
#include <future>
#include <memory>
#include <utility>

#include "ara/core/future_error_domain.h"
#include "tovo/core/future_state.h"
#include "tovo/core/result.h"

namespace tovo::core {
ORVA_FLAVOUR_NAMESPACE {
  template <class T, class E>
  class Promise;

  template <class T, class E = Error_code>
  class Future {
   public:
    Future() noexcept = default;
    Future(Future&&) noexcept = default;
    Future(Future const&) = delete;
    Future& operator=(Future const&) = delete;
    Future& operator=(Future&& other) noexcept {
      if (this != &other) {
        Future old{std::move(*this)};
        future_ = std::move(other.future_);
        state_ = std::move(other.state_);
      }
      return *this;
    }

    /// Drops a continuation that never ran, then runs the installed callback once.
    ~Future() {
      if (!state_) return;
      std::unique_ptr<future_state::Continuation> dropped;
      std::function<void()> callback;
      {
        std::lock_guard<std::mutex> lock{state_->mutex};
        dropped = std::move(state_->continuation);
        callback = std::move(state_->callback);
        state_->callback = nullptr;
      }
      dropped.reset();
      if (callback) callback();
    }

    /// Waits for the result and gives it; throws what the producer stored instead of one
    /// (std::future_error broken_promise when the promise died first).
    Result<T, E> get() { return future_.get(); }

    /// As get, but a broken or missing promise becomes the future domain's error code.
    /// In a build without exceptions, the standard future ends the process instead.
    Result<T, E> GetResult() noexcept {
#if defined(__cpp_exceptions)
      try {
        return future_.get();
      } catch (std::future_error const& e) {
        return Result<T, E>::FromError(ara::core::future_errc_from_std_error(e));
      }
#else
      return future_.get();
#endif
    }

    bool valid() const noexcept { return future_.valid(); }
    void wait() const { future_.wait(); }
    template <class Rep, class Period>
    std::future_status wait_for(std::chrono::duration<Rep, Period> const& timeout) const {
      return future_.wait_for(timeout);
    }
    template <class Clock, class Duration>
    std::future_status wait_until(std::chrono::time_point<Clock, Duration> const& deadline) const {
      return future_.wait_until(deadline);
    }

    /// The shared state, for the code that attaches a continuation or a callback.
    std::shared_ptr<future_state::State> const& state() const noexcept { return state_; }

   private:
    friend class Promise<T, E>;
    Future(std::future<Result<T, E>>&& future, std::shared_ptr<future_state::State> state) noexcept
        : future_{std::move(future)}, state_{std::move(state)} {}

    std::future<Result<T, E>> future_;
    std::shared_ptr<future_state::State> state_;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::core
