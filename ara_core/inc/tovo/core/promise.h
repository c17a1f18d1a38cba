#pragma once
/// The producing side of one asynchronous result. The setter, the promise's destructor and
/// the future's destructor may run on different threads: the shared state's mutex makes
/// taking the continuation and the callback atomic, and both run after it is released.
/// In a build without exceptions, each place that would throw ends the process instead
/// (a second result, a second get_future).

#include <future>
#include <memory>
#include <type_traits>
#include <utility>

#include "tovo/core/future.h"

namespace tovo::core {
ORVA_FLAVOUR_NAMESPACE {
  template <class T, class E = Error_code>
  class Promise {
   public:
    Promise() : state_{std::make_shared<future_state::State>()} {}
    Promise(Promise&&) noexcept = default;
    Promise(Promise const&) = delete;
    Promise& operator=(Promise const&) = delete;
    Promise& operator=(Promise&& other) noexcept {
      if (this != &other) {
        Promise old{std::move(*this)};
        promise_ = std::move(other.promise_);
        state_ = std::move(other.state_);
      }
      return *this;
    }

    /// A pending continuation runs after the broken-promise error is stored.
    ~Promise() {
      if (!state_) return;
      std::unique_ptr<future_state::Continuation> pending;
      {
        std::lock_guard<std::mutex> lock{state_->mutex};
        pending = std::move(state_->continuation);
        if (pending) store_broken_promise();
      }
      if (pending) pending->run();
    }

    /// The future of this promise; once only (FutureException future_already_retrieved after).
    Future<T, E> get_future() {
#if defined(__cpp_exceptions)
      try {
        return Future<T, E>{promise_.get_future(), state_};
      } catch (std::future_error const& e) {
        throw ara::core::FutureException{ara::core::future_errc_from_std_error(e)};
      }
#else
      return Future<T, E>{promise_.get_future(), state_};
#endif
    }

    template <class U = T, std::enable_if_t<std::is_void_v<U>, int> = 0>
    void set_void_value() {
      store(Result<T, E>{});
    }
    /// Stores a value result, or an error result when given an error.
    template <class U, std::enable_if_t<!std::is_void_v<T> && std::is_constructible_v<T, U&&> &&
                                            !std::is_same_v<std::decay_t<U>, E>,
                                        int> = 0>
    void set_t_value(U&& value) {
      store(Result<T, E>::FromValue(std::forward<U>(value)));
    }
    void set_t_value(E&& error) { store(Result<T, E>::FromError(std::move(error))); }
    void set_t_result(Result<T, E>&& result) { store(std::move(result)); }

    std::shared_ptr<future_state::State> const& state() const noexcept { return state_; }

   private:
    /// A second result throws FutureException promise_already_satisfied; a moved-from
    /// promise throws nothing and stores no_state in a promise that no future observes.
    void store(Result<T, E>&& result) {
      if (!state_) {
        promise_ = std::promise<Result<T, E>>{};
        promise_.set_value(Result<T, E>::FromError(ara::core::MakeErrorCode(ara::core::FutureErrc::kNoState, 0)));
        return;
      }
      std::unique_lock<std::mutex> lock{state_->mutex};
#if defined(__cpp_exceptions)
      try {
        promise_.set_value(std::move(result));
      } catch (std::future_error const&) {
        lock.unlock();
        throw ara::core::FutureException{ara::core::MakeErrorCode(ara::core::FutureErrc::kPromiseAlreadySatisfied, 0)};
      }
#else
      promise_.set_value(std::move(result));
#endif
      std::unique_ptr<future_state::Continuation> pending = std::move(state_->continuation);
      lock.unlock();
      if (pending) pending->run();
    }

    void store_broken_promise() noexcept {
      auto broken = std::make_exception_ptr(std::future_error{std::future_errc::broken_promise});
#if defined(__cpp_exceptions)
      try {
        promise_.set_exception(broken);
      } catch (std::future_error const&) {  // NOLINT(bugprone-empty-catch): a stored result stays
      }
#else
      promise_.set_exception(broken);
#endif
    }

    std::promise<Result<T, E>> promise_;
    std::shared_ptr<future_state::State> state_;
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::core
