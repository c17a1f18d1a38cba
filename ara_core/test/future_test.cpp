/*
 * Checks promises and futures through their shared state, with a continuation that counts its runs
 * and its destruction. The first tests use one thread and fix the plain rules: one result per
 * promise, what a broken promise yields, and what moving or dropping either side does. The last
 * two race threads many times and then compare the totals.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <optional>
#include <thread>

#include "ara/core/future_error_domain.h"
#include "ara/core/promise.h"

namespace {

using tovo::core::Future;
using tovo::core::Promise;
using tovo::core::future_state::Continuation;

// Totals shared by the continuations and callbacks of a test. They are atomic because setter and
// destructor threads may add to them, and they must outlive each shared state, which refers to
// them by reference.
struct Counts {
  std::atomic<int> ran{0};
  std::atomic<int> destroyed{0};
  std::atomic<int> callbacks{0};
  std::atomic<int> ran_twice{0};
};

// Counts its own runs apart from the shared totals. A sum over many rounds could hide one
// continuation that ran twice behind another that never ran.
class Counting_continuation : public Continuation {
 public:
  explicit Counting_continuation(Counts& counts) : counts_{counts} {}
  ~Counting_continuation() override {
    if (runs_ > 1) ++counts_.ran_twice;
    ++counts_.destroyed;
  }
  void run() override {
    ++runs_;
    ++counts_.ran;
  }

 private:
  Counts& counts_;
  int runs_{0};
};

// Puts both hooks into the shared state under its mutex, since in the race tests a promise may be
// working on the same state at that moment.
template <class T>
void attach(Future<T> const& future, Counts& counts) {
  std::lock_guard<std::mutex> lock{future.state()->mutex};
  future.state()->continuation = std::make_unique<Counting_continuation>(counts);
  future.state()->callback = [&counts] { ++counts.callbacks; };
}

TEST(Promise, GivesTheStoredResultAndRunsThePendingContinuation) {
  Counts counts;
  Promise<int> promise;
  auto future = promise.get_future();
  attach(future, counts);
  promise.set_t_value(5);
  // The continuation has already run when the setter returns, on the setter's own thread.
  EXPECT_EQ(counts.ran, 1);
  EXPECT_EQ(future.get().Value(), 5);
}

TEST(Promise, ASecondResultThrowsPromiseAlreadySatisfied) {
  Promise<void> promise;
  auto future = promise.get_future();
  promise.set_void_value();
  try {
    promise.set_void_value();
    FAIL() << "a second result must throw";
  } catch (ara::core::FutureException const& e) {
    EXPECT_STREQ(e.what(), "promise_already_satisfied");
    EXPECT_EQ(e.Error().Value(), 103);
  }
  EXPECT_TRUE(future.get().HasValue());
}

TEST(Promise, StoresErrorsAndWholeResults) {
  Promise<int> promise;
  auto future = promise.get_future();
  promise.set_t_result(tovo::core::Result<int>::FromError(ara::core::FutureErrc::kNoState));
  EXPECT_EQ(future.GetResult().Error().Value(), 104);

  Promise<int> second;
  auto second_future = second.get_future();
  // Passing an error code to the value setter stores an error, not a value.
  second.set_t_value(ara::core::MakeErrorCode(ara::core::FutureErrc::kBrokenPromise, 0));
  EXPECT_EQ(second_future.get().Error().Value(), 101);
  // The future can be taken only once, even after the result has been read.
  EXPECT_THROW(static_cast<void>(second.get_future()), ara::core::FutureException);
}

TEST(Promise, BrokenPromiseReachesTheFutureAndItsContinuation) {
  Counts counts;
  std::optional<Promise<int>> promise{std::in_place};
  auto future = promise->get_future();
  attach(future, counts);
  promise.reset();
  EXPECT_EQ(counts.ran, 1);
  try {
    static_cast<void>(future.get());
    FAIL() << "a broken promise must surface";
  } catch (std::future_error const& e) {
    // With a continuation attached, get() throws the standard library's exception, not the
    // domain's FutureException.
    EXPECT_EQ(e.code(), std::future_errc::broken_promise);
  }
}

TEST(Promise, BrokenPromiseWithoutContinuationGivesNoStateThroughGetResult) {
  std::optional<Promise<void>> promise{std::in_place};
  auto future = promise->get_future();
  promise.reset();
  // GetResult reports the broken promise as a value instead of throwing: 104 is no_state, the
  // number that the standard broken_promise is mapped to.
  EXPECT_EQ(future.GetResult().Error().Value(), 104);
}

TEST(Promise, AMovedFromPromiseTakesResultsSilently) {
  Promise<int> promise;
  auto future = promise.get_future();
  Promise<int> taken{std::move(promise)};
  // NOLINTBEGIN(bugprone-use-after-move,clang-analyzer-cplusplus.Move): a moved-from promise is under test
  EXPECT_NO_THROW(promise.set_t_value(1));
  // A promise that still had its state would throw on this second result.
  EXPECT_NO_THROW(promise.set_t_value(2));
  // NOLINTEND(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
  taken.set_t_value(3);
  EXPECT_EQ(future.get().Value(), 3);
}

TEST(Future, DestructionDropsTheContinuationAndRunsTheCallbackOnce) {
  Counts counts;
  Promise<int> promise;
  {
    auto future = promise.get_future();
    attach(future, counts);
    // Both futures end with this scope, but only one holds the state, so the callback count must
    // still be 1.
    Future<int> moved = std::move(future);
  }
  EXPECT_EQ(counts.ran, 0);
  EXPECT_EQ(counts.destroyed, 1);
  EXPECT_EQ(counts.callbacks, 1);
  // The promise outlives its future; storing a result now must not bring back the dropped
  // continuation.
  promise.set_t_value(1);
  EXPECT_EQ(counts.ran, 0);
}

// The setter and the promise's destructor on one thread, the future's destructor on
// another: every continuation is consumed exactly once and every callback runs once.
TEST(Future, SetterAndBothDestructorsRaceCleanly) {
  constexpr int rounds = 2000;
  for (bool set_result : {true, false}) {
    Counts counts;
    for (int i = 0; i < rounds; ++i) {
      auto promise = std::make_unique<Promise<int>>();
      auto future = std::make_unique<Future<int>>(promise->get_future());
      attach(*future, counts);
      // Both threads spin on this flag, so that they start close together and thread creation does
      // not decide the order.
      std::atomic<bool> go{false};
      std::thread producer{[&] {
        while (!go.load())
          std::this_thread::yield();
        if (set_result) promise->set_t_value(i);
        promise.reset();
      }};
      std::thread consumer{[&] {
        while (!go.load())
          std::this_thread::yield();
        future.reset();
      }};
      go = true;
      producer.join();
      consumer.join();
    }
    EXPECT_EQ(counts.destroyed, rounds);
    EXPECT_EQ(counts.callbacks, rounds);
    // Only an upper bound holds: when the future goes first, its continuation is destroyed without
    // running.
    EXPECT_LE(counts.ran, rounds);
    EXPECT_EQ(counts.ran_twice, 0);
  }
}

// A continuation attached, as its owner attaches one, while the result is stored on
// another thread runs exactly once: by the setter, or else by the promise's destructor.
TEST(Future, AContinuationAttachedWhileTheResultIsStoredRunsOnce) {
  constexpr int rounds = 1000;
  Counts counts;
  for (int i = 0; i < rounds; ++i) {
    Promise<int> promise;
    auto future = promise.get_future();
    std::atomic<bool> go{false};
    std::thread producer{[&] {
      while (!go.load())
        std::this_thread::yield();
      promise.set_t_value(i);
    }};
    std::thread attacher{[&] {
      while (!go.load())
        std::this_thread::yield();
      attach(future, counts);
    }};
    go = true;
    producer.join();
    // Both threads must be done before the promise is moved into the temporary below, whose
    // destructor runs a continuation that came too late for the setter.
    attacher.join();
    { Promise<int> gone{std::move(promise)}; }
    EXPECT_EQ(future.get().Value(), i);
  }
  // Unlike the race above, the count is exact, because the future stays alive until the promise is
  // gone.
  EXPECT_EQ(counts.ran, rounds);
  EXPECT_EQ(counts.destroyed, rounds);
  EXPECT_EQ(counts.ran_twice, 0);
}

}  // namespace
