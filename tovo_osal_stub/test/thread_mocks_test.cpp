/*
 * Checks that thread, ioctl and sigaction calls made through posix:: are answered by the mock
 * object alive at the time, and that wait_for_thread_detach returns only after a real detach.
 * Where a join or detach needs a thread to act on, the tests start a real one outside posix::, so
 * the mocks under test do not stand in the way of their own set-up.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/ioctl.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "mock_test_support.h"
#include "tovo/osal/mock/pthread.h"
#include "tovo/osal/posix.h"

namespace {

namespace posix = tovo::osal::posix;
namespace mock = tovo::osal::mock;
using testing::_;
using testing::Return;

void* return_argument(void* argument) { return argument; }

TEST(OsalThreadMocks, UnscriptedThreadCallsDoNothing) {
  testing::NiceMock<mock::MThread> create;
  std::atomic<bool> ran{false};
  // 12345 is a marker: still finding it after the call shows that success was reported without a
  // thread id being written.
  unsigned long thread = 12345;
  auto start = [](void* flag) -> void* {
    static_cast<std::atomic<bool>*>(flag)->store(true);
    return nullptr;
  };
  EXPECT_EQ(posix::pthread_create(&thread, nullptr, start, &ran), 0);
  EXPECT_EQ(thread, 12345u);
  EXPECT_FALSE(ran.load());
}

TEST(OsalThreadMocks, ThreadJoinJoinsForRealOrNotAtAll) {
  pthread_t thread{};
  int value = 5;
  ASSERT_EQ(::pthread_create(&thread, nullptr, return_argument, &value), 0);
  {
    // The fake reports success but leaves the thread joinable, which the real join below depends
    // on, since a thread can be joined only once. The braces end this object before the next
    // Thread_join is created.
    testing::NiceMock<mock::Thread_join> fake(false);
    // One past value is a legal pointer to compare and differs from the &value that the thread
    // returns, so a join that wrote its result would show.
    void* result = &value + 1;
    EXPECT_EQ(posix::pthread_join(thread, &result), 0);
    EXPECT_EQ(result, &value + 1);
  }
  testing::NiceMock<mock::Thread_join> real(true);
  void* result = nullptr;
  EXPECT_EQ(posix::pthread_join(thread, &result), 0);
  EXPECT_EQ(result, &value);
}

TEST(OsalThreadMocks, IoctlAndSigactionAreScripted) {
  mock::Ioctl ioctl(false);
  mock::Signal signal;
  int argument = 0;
  EXPECT_CALL(ioctl, ioctl(4, FIONREAD, &argument)).WillOnce(Return(-1));
  // The real sigaction returns 0 or -1, so a 3 can only have come from this script.
  EXPECT_CALL(signal, sigaction(SIGUSR1, nullptr, nullptr)).WillOnce(Return(3));
  EXPECT_EQ(posix::ioctl(4, FIONREAD, &argument), -1);
  EXPECT_EQ(posix::sigaction(SIGUSR1, nullptr, nullptr), 3);
}

TEST(OsalThreadMocks, WaitForThreadDetachReturnsOnceTheThreadIsDetached) {
  pthread_t thread{};
  ASSERT_EQ(::pthread_create(&thread, nullptr, return_argument, nullptr), 0);
  // Starts at -1 so that the 0 checked below must have been assigned inside the action.
  int detached = -1;
  mock::wait_for_thread_detach([&] { detached = posix::pthread_detach(thread); });
  EXPECT_EQ(detached, 0);  // the real detach's answer
}

TEST(OsalThreadMocks, WaitForThreadDetachWaitsForADetachOnAnotherThread) {
  // The thread names itself through pthread_self, so it needs nothing from the action's local
  // variable, which may be gone by the time it runs. The action can return before the detach
  // happens, and the wait has to cover that gap.
  auto detach_self = [](void*) -> void* {
    posix::pthread_detach(::pthread_self());
    return nullptr;
  };
  mock::wait_for_thread_detach([&] {
    pthread_t thread{};
    ASSERT_EQ(::pthread_create(&thread, nullptr, detach_self, nullptr), 0);
  });
}

TEST(OsalThreadMocks, WaitForThreadDetachReportsAFurtherDetachAndStillDetachesItsThread) {
  Parked_thread const first;
  Parked_thread const second;
  // The macro demands exactly one non-fatal failure containing the given text, so a failing
  // EXPECT_EQ inside the action would add a second and fail the test too.
  EXPECT_NONFATAL_FAILURE(mock::wait_for_thread_detach([&] {
                            EXPECT_EQ(posix::pthread_detach(first.id()), 0);
                            EXPECT_EQ(posix::pthread_detach(second.id()), 0);
                          }),
                          "called more times than expected");
  EXPECT_TRUE(first.detached());
  EXPECT_TRUE(second.detached());
}

TEST(OsalThreadMocks, WaitForThreadDetachSwallowsNoDetachOfAnotherThread) {
  EXPECT_EQ(swallowed_detaches_while_waiting(mock::wait_for_thread_detach, posix::pthread_detach, 50), 0);
}

TEST(OsalThreadMocks, WaitForThreadDetachRefusesWhileATestHoldsThreadDetach) {
  mock::Thread_detach held(false);
  bool ran = false;
  EXPECT_THROW(mock::wait_for_thread_detach([&] { ran = true; }), std::logic_error);
  EXPECT_FALSE(ran);
}

}  // namespace
