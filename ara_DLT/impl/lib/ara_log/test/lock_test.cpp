#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "ara/log/adaptive_mutex.h"

namespace {

using ara::log::Adaptive_mutex;

// Plain counters under the lock: a lost update shows a hole in mutual exclusion, and the
// thread sanitizer sees a race if a release does not publish the holder's writes.
TEST(AdaptiveMutex, KeepsOneHolderAtATimeUnderContention) {
  constexpr int kThreads = 6;
  constexpr int kRounds = 20000;
  Adaptive_mutex mutex;
  long counter = 0;
  int inside = 0;
  int overlaps = 0;
  std::vector<std::thread> threads;
  threads.reserve(kThreads);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < kRounds; ++i) {
        std::lock_guard<Adaptive_mutex> lock{mutex};
        if (++inside != 1) ++overlaps;
        ++counter;
        --inside;
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(counter, long{kThreads} * kRounds);
  EXPECT_EQ(overlaps, 0);
}

// A thread that asks for a held lock gets it only after the release, and then sees what
// the holder wrote; one that gave up spinning and slept is woken by that release (if the
// wake were lost, this test would hang).
TEST(AdaptiveMutex, HandsTheLockToAWaiterWhenTheHolderReleases) {
  Adaptive_mutex mutex;
  std::atomic<bool> asking{false};
  bool released = false;
  bool seen = false;
  mutex.lock();
  std::thread waiter{[&] {
    asking = true;
    std::lock_guard<Adaptive_mutex> lock{mutex};
    seen = released;
  }};
  while (!asking)
    std::this_thread::yield();
  released = true;
  mutex.unlock();
  waiter.join();
  EXPECT_TRUE(seen);
}

}  // namespace
