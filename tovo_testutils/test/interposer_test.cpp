// The interposed libc calls: transparent without mocks, scripted with them, for calls
// made anywhere in the process.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "mock_test_support.h"
#include "orva_test/temp_dir.h"
#include "tovo/osal/posix.h"
#include "tovo/testutils/mock/file.h"
#include "tovo/testutils/mock/open.h"
#include "tovo/testutils/mock/pthread.h"
#include "tovo/testutils/mock/unistd.h"

// Defined in interposer_probe.cpp; returns the errno that its early close(-1) left.
extern "C" int interposer_probe_early_errno();

namespace {

namespace mock = tovo::testutils::mock;
using orva_test::Temp_dir;
using testing::_;
using testing::Return;

// errno is cleared before each call, so EBADF can only come from the call under test and not from
// an earlier one.
TEST(Interposers, WithoutMocksCallsReachLibc) {
  errno = 0;
  EXPECT_EQ(close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  errno = 0;
  EXPECT_EQ(tovo::osal::posix::close(-1), -1);  // from inside libtovo_osal
  EXPECT_EQ(errno, EBADF);
}

// The probe stores errno only if its close returned -1, so a wrong early answer would show here as
// 0.
TEST(Interposers, WorkBeforeTheLibraryIsInitialised) { EXPECT_EQ(interposer_probe_early_errno(), EBADF); }

TEST(Interposers, CallsInsideOtherLibrariesReachTheMock) {
  mock::Unistd unistd(false);
  // libc's close returns 0 or -1, so -9 proves that the call made inside libtovo_osal reached this
  // mock.
  EXPECT_CALL(unistd, close(1234)).WillOnce(Return(-9));
  EXPECT_EQ(tovo::osal::posix::close(1234), -9);
}

TEST(Interposers, OpenPicksTheFormThatTheFlagsAskFor) {
  // open is variadic and carries a mode only with O_CREAT or O_TMPFILE. The mock has one overload
  // for each form, and reading a mode that was not passed would be undefined.
  mock::Open open_mock(false);
  EXPECT_CALL(open_mock, open(testing::StrEq("/r"), O_RDONLY)).WillOnce(Return(1));
  EXPECT_CALL(open_mock, open(testing::StrEq("/c"), O_WRONLY | O_CREAT, 0644u)).WillOnce(Return(2));
  // On Linux O_TMPFILE contains the O_DIRECTORY bit. A test for any common bit would therefore
  // take this call for one with a mode; all bits of O_TMPFILE have to be compared.
  EXPECT_CALL(open_mock, open(testing::StrEq("/d"), O_RDONLY | O_DIRECTORY)).WillOnce(Return(3));
  EXPECT_CALL(open_mock, open(testing::StrEq("/t"), O_TMPFILE | O_RDWR, 0600u)).WillOnce(Return(4));
  EXPECT_EQ(open("/r", O_RDONLY), 1);
  EXPECT_EQ(open("/c", O_WRONLY | O_CREAT, 0644), 2);
  EXPECT_EQ(open("/d", O_RDONLY | O_DIRECTORY), 3);
  EXPECT_EQ(open("/t", O_TMPFILE | O_RDWR, 0600), 4);
}

TEST(Interposers, OpenWithRealCallsOpensFiles) {
  Temp_dir dir;
  // Constructed with true, the mock passes calls on to libc. NiceMock keeps googlemock from
  // warning about calls that have no expectation.
  testing::NiceMock<mock::Open> open_mock(true);
  ::umask(022);
  std::string const path = dir.file("f");
  int const created = open(path.c_str(), O_WRONLY | O_CREAT, 0640);
  ASSERT_GE(created, 0);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // 0640 has none of the bits in the umask 022, so the file must carry exactly the mode given to
  // open. A mode lost on the way through the variadic call would show here.
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int const opened = open(path.c_str(), O_RDONLY);
  EXPECT_GE(opened, 0);
  close(created);
  close(opened);
}

TEST(Interposers, SecondUnistdIsRefusedAndDisableFreesOneCall) {
  mock::Unistd unistd(false);
  // close is the first symbol that the class registers, hence its name in the message. The read
  // expected below also shows that the refused object left the first one's hooks in place.
  EXPECT_EQ(registration_error([] { mock::Unistd other(false); }), "Mock function already registered: close");
  // Static, as it acts on the process-wide hook: write goes back to libc while read stays with the
  // mock.
  mock::Unistd::disable_write();
  EXPECT_CALL(unistd, read(-1, _, 1)).WillOnce(Return(1));  // libc would refuse the descriptor
  char byte = 0;
  errno = 0;
  EXPECT_EQ(write(-1, &byte, 1), -1);  // libc
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(read(-1, &byte, 1), 1);
}

TEST(Interposers, ExceptionsOfThrowingCallsReachTheCaller) {
  mock::Unistd unistd(false);
  // The interposed write is not declared noexcept, so what the action throws can travel through it
  // to the caller.
  EXPECT_CALL(unistd, write(-1, _, _)).WillOnce([](int, void const*, unsigned long) -> long {
    throw std::runtime_error("scripted");
  });
  EXPECT_THROW(write(-1, "", 0), std::runtime_error);
}

TEST(InterposersDeathTest, ExceptionInANonThrowingCallEndsTheProcess) {
  // The threadsafe style starts the program again for the child, so that it does not depend on
  // threads or locks inherited through a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The mock is made inside the statement, so only the child process has it. The interposed
  // sigaction is noexcept, so the exception ends in std::terminate.
  EXPECT_DEATH(
      {
        mock::Signal signal_mock;
        EXPECT_CALL(signal_mock, sigaction(_, _, _))
            .WillOnce(
                [](int, struct sigaction const*, struct sigaction*) -> int { throw std::runtime_error("scripted"); });
        sigaction(SIGUSR1, nullptr, nullptr);
      },
      "");
}

TEST(Interposers, UnscriptedPthreadCreateStartsNoThread) {
  std::atomic<bool> ran{false};
  {
    // With nothing scripted, googlemock's default for an int is 0: the caller is told that the
    // thread was created although start never runs.
    testing::NiceMock<mock::MThread> threads;
    pthread_t thread{};
    // Without captures the lambda converts to the function pointer that pthread_create takes; the
    // flag therefore travels as the void* argument.
    auto start = [](void* flag) -> void* {
      static_cast<std::atomic<bool>*>(flag)->store(true);
      return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, nullptr, start, &ran), 0);
  }
  EXPECT_FALSE(ran.load());
}

TEST(Interposers, WaitForThreadDetachSeesTheDetachOfAnyCode) {
  std::thread worker([] {});
  // The pthread_detach call is made by std::thread::detach and not by the test itself, and must be
  // noticed all the same.
  mock::wait_for_thread_detach([&] { worker.detach(); });
  EXPECT_FALSE(worker.joinable());
}

TEST(Interposers, WaitForThreadDetachReportsAFurtherDetachAndStillDetachesItsThread) {
  Parked_thread const first;
  Parked_thread const second;
  // The wait expects one detach, so the second is the failure caught here. The macro accepts
  // exactly one non-fatal failure, so both inner checks for 0 must hold too.
  EXPECT_NONFATAL_FAILURE(mock::wait_for_thread_detach([&] {
                            EXPECT_EQ(pthread_detach(first.id()), 0);
                            EXPECT_EQ(pthread_detach(second.id()), 0);
                          }),
                          "called more times than expected");
  EXPECT_TRUE(first.detached());
  EXPECT_TRUE(second.detached());
}

TEST(Interposers, WaitForThreadDetachSwallowsNoDetachOfAnotherThread) {
  // A detach that another thread makes around the wait must still take effect, so none may be
  // lost.
  EXPECT_EQ(swallowed_detaches_while_waiting(mock::wait_for_thread_detach, ::pthread_detach, 50), 0);
}

// Calls keep arriving from other threads while mocks come and go. Each lands on libc or
// on a complete object whose real defaults are already set; a hook found free under its
// lock goes to libc too. pthread_join has no lock and stays out of this.
TEST(Interposers, CallsRacingWithMockLifetimesAlwaysGetARealAnswer) {
  // Both calls fail in libc. A mock whose real defaults were not yet set would return 0 from them,
  // which counts as a wrong answer.
  EXPECT_EQ(wrong_answers_while_mocks_come_and_go<mock::Unistd>([] {
              char target[8];
              return close(-1) == -1 && readlink("", target, sizeof target) == -1;
            }),
            0);
}

}  // namespace

namespace {

// No lock is held across a real call: a read that blocks holds back no other thread's read.
TEST(Interposers, ABlockedRealCallHoldsBackNoOtherThread) {
  testing::NiceMock<mock::Unistd> unistd(true);
  // The lambda calls the interposed read, so both reads pass through the mock on their way to
  // libc.
  EXPECT_FALSE(read_waits_behind_a_blocked_read(
      unistd, [](int fd, void* buffer, unsigned long size) { return ::read(fd, buffer, size); }));
}

TEST(Interposers, EachClassNamesItsFirstSymbolWhenRefused) {
  // Each row pairs a construction that must be refused with the symbol its class registers first.
  // Changing the order of registration in a class changes the expected text.
  std::pair<std::function<void()>, char const*> const table[] = {
      {twice<mock::Open>(false), "open"},
      {twice<mock::Glob>(), "glob"},
      {twice<mock::Ioctl>(false), "ioctl"},
      {twice<mock::MThread>(), "pthread_create"},
      {twice<mock::Thread_join>(false), "pthread_join"},
      {twice<mock::Thread_detach>(false), "pthread_detach"},
      {twice<mock::Signal>(), "sigaction"},
      {twice<mock::Stdio>(), "rename"},
      {twice<mock::Unistd>(false), "close"},
  };
  for (auto const& [construct, symbol] : table) {
    EXPECT_EQ(registration_error(construct), std::string("Mock function already registered: ") + symbol);
  }
}

}  // namespace
