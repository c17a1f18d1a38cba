#pragma once
/// Runs a piece of a test on a thread with a small stack, to show that it needs no more.

#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace orva_test {

/// Runs `work` on a thread of its own with a stack of `bytes`, or of the least that a thread
/// may have where that is more (128 KiB on 64-bit Arm), and waits for it.
template <class Work>
void on_stack_of(std::size_t bytes, Work work) {
  pthread_attr_t attributes;
  ASSERT_EQ(::pthread_attr_init(&attributes), 0);
  long const least = ::sysconf(_SC_THREAD_STACK_MIN);
  ASSERT_EQ(::pthread_attr_setstacksize(&attributes, std::max(bytes, static_cast<std::size_t>(least > 0 ? least : 0))),
            0);
  pthread_t thread;
  auto const run = [](void* w) -> void* {
    (*static_cast<Work*>(w))();
    return nullptr;
  };
  ASSERT_EQ(::pthread_create(&thread, &attributes, run, &work), 0);
  ::pthread_join(thread, nullptr);
  ::pthread_attr_destroy(&attributes);
}

}  // namespace orva_test
