// The hook rules that every mocked call shares, shown on Unistd and on the resolver.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "mock_test_support.h"
#include "tovo/mock/detail/mock_hook.h"
#include "tovo/osal/mock/fcntl.h"
#include "tovo/osal/mock/file.h"
#include "tovo/osal/mock/pthread.h"
#include "tovo/osal/mock/socket.h"
#include "tovo/osal/mock/stat.h"
#include "tovo/osal/mock/unistd.h"
#include "tovo/osal/posix.h"

namespace {

namespace posix = tovo::osal::posix;
using testing::_;
using testing::Return;
using tovo::osal::mock::Unistd;

// The forwarder must hand on errno as well as the result, so nothing it does after the real call
// may overwrite it.
TEST(OsalHooks, WithoutMockTheRealCallSetsErrno) {
  errno = 0;
  EXPECT_EQ(posix::close(-1), -1);
  EXPECT_EQ(errno, EBADF);
}

TEST(OsalHooks, SecondObjectOfAClassIsRefusedAndTheFirstKeepsItsHooks) {
  Unistd first(false);
  // close is the first hook the constructor takes, hence the name in the message.
  EXPECT_EQ(registration_error([] { Unistd second(false); }), "Mock function already registered: close");
  EXPECT_CALL(first, close(42)).WillOnce(Return(7));
  EXPECT_EQ(posix::close(42), 7);
}

TEST(OsalHooks, DisabledCallReachesTheRealFunctionWhileTheOthersStayMocked) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ASSERT_EQ(::write(fds[1], "x", 1), 1);
  {
    Unistd mock(false);
    // Frees the read hook alone; the byte put into the pipe above is what the real read must then
    // find.
    Unistd::disable_read();
    EXPECT_CALL(mock, write(fds[1], _, 3)).WillOnce(Return(3));
    // A read that still reached the mock would break this expectation and also return 0 instead of
    // 1.
    EXPECT_CALL(mock, read(_, _, _)).Times(0);
    char byte = 0;
    EXPECT_EQ(posix::read(fds[0], &byte, 1), 1);
    EXPECT_EQ(byte, 'x');
    // The mocked write puts nothing into the pipe; the 3 is the scripted result.
    EXPECT_EQ(posix::write(fds[1], "abc", 3), 3);
  }
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(OsalHooks, CallRealFlagSelectsRealCallsOrZeroes) {
  {
    // This object must be gone before the next Unistd is built, or the second constructor would be
    // refused; the inner block sees to that.
    testing::NiceMock<Unistd> real(true);
    int fds[2] = {-1, -1};
    ASSERT_EQ(posix::pipe(fds), 0);
    EXPECT_EQ(posix::write(fds[1], "ab", 2), 2);
    char text[3] = {};
    EXPECT_EQ(posix::read(fds[0], text, 2), 2);
    EXPECT_STREQ(text, "ab");
    char cwd[4096];
    EXPECT_EQ(posix::getcwd(cwd, sizeof cwd), cwd);
    EXPECT_EQ(posix::close(fds[0]), 0);
    EXPECT_EQ(posix::close(fds[1]), 0);
  }
  testing::NiceMock<Unistd> zeroes(false);
  char buffer[4] = {'k', 'e', 'e', 'p'};
  // A real read could block on standard input or overwrite the buffer. The mock returns 0 at once
  // and leaves the four letters as they were.
  EXPECT_EQ(posix::read(0, buffer, sizeof buffer), 0);
  EXPECT_EQ(std::string(buffer, 4), "keep");
  char cwd[64];
  EXPECT_EQ(posix::getcwd(cwd, sizeof cwd), nullptr);
}

TEST(OsalHooks, RefusedConstructorLeavesNoneOfItsHooksInstalled) {
  Unistd first(false);
  Unistd::disable_close();
  Unistd::disable_fdatasync();
  // The second object takes close and fdatasync, then meets the first one's write.
  EXPECT_EQ(registration_error([] { Unistd second(false); }), "Mock function already registered: write");
  errno = 0;
  // Were the hook still set to the refused object, this call would reach an object that no longer
  // exists. The real error shows that close was given back.
  EXPECT_EQ(posix::close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_CALL(first, write(_, _, _)).WillOnce(Return(5));
  // The first object keeps its write hook through the failed attempt: a real write to descriptor
  // -1 would give -1, not 5.
  EXPECT_EQ(posix::write(-1, "", 0), 5);
}

TEST(OsalHooks, ActionMayCallTheSameForwarderOnItsThread) {
  Unistd mock(false);
  // The outer write(1) runs this action, which calls write(2) through the same hook and gets 1, so
  // the outer result is 1 + 10 = 11. A hook that held an exclusive, non-recursive lock during the
  // action would deadlock here.
  EXPECT_CALL(mock, write(1, _, _)).WillOnce([](int, void const*, unsigned long) {
    return posix::write(2, "", 0) + 10;
  });
  EXPECT_CALL(mock, write(2, _, _)).WillOnce(Return(1));
  EXPECT_EQ(posix::write(1, "", 0), 11);
}

TEST(OsalHooks, DestructorWaitsForTheMockCallInProgress) {
  auto mock = std::make_unique<Unistd>(false);
  std::promise<void> entered;
  std::promise<void> release;
  std::atomic<bool> action_done{false};
  // The action reports that it has been entered and then waits, which keeps the reader's call
  // inside the mock until the test releases it.
  EXPECT_CALL(*mock, read(_, _, _)).WillOnce([&](int, void*, unsigned long) {
    entered.set_value();
    release.get_future().wait();
    action_done = true;
    return 4L;
  });
  std::thread reader([] { EXPECT_EQ(posix::read(0, nullptr, 0), 4); });
  // Without this wait the mock could be destroyed before the reader arrives, and the read would go
  // to libc.
  entered.get_future().wait();
  std::thread destroyer([&] {
    mock.reset();
    // reset() may return only after the reader's call has ended, so the flag must already be true.
    // Released only after this thread has been started, the action can still be waiting when the
    // destruction begins.
    EXPECT_TRUE(action_done.load());
  });
  release.set_value();
  destroyer.join();
  reader.join();
}

// No lock is held across a real call: a read that blocks holds back no other thread's read.
TEST(OsalHooks, ABlockedRealCallHoldsBackNoOtherThread) {
  testing::NiceMock<Unistd> mock(true);
  EXPECT_FALSE(read_waits_behind_a_blocked_read(
      mock, [](int fd, void* buffer, unsigned long size) { return posix::read(fd, buffer, size); }));
}

// A child forked while another thread is inside a mocked call has no such thread: its copy
// of the mock is destroyed at once.
TEST(OsalHooksDeathTest, AForkedChildDoesNotWaitForItsParentsCalls) {
  // The fast style forks from the current state, so the child inherits the mock with a call in
  // progress. The threadsafe style would run the test anew in the child.
  GTEST_FLAG_SET(death_test_style, "fast");
  auto mock = std::make_unique<testing::NiceMock<Unistd>>(true);
  int empty[2];
  ASSERT_EQ(::pipe(empty), 0);
  std::promise<void> entered;
  // This later default takes precedence over the real one for this descriptor. It blocks in the
  // system call itself, below the hooks.
  ON_CALL(*mock, read(empty[0], _, _)).WillByDefault([&](int fd, void* buffer, unsigned long size) {
    entered.set_value();
    return static_cast<long>(::syscall(SYS_read, fd, buffer, size));
  });
  std::thread blocked([&] {
    char byte = 0;
    posix::read(empty[0], &byte, 1);
  });
  entered.get_future().wait();
  // In the child the alarm turns an endless wait into death by signal, which fails the exit check,
  // and _exit leaves without running exit handlers or static destructors.
  EXPECT_EXIT(
      {
        ::alarm(20);
        mock.reset();
        ::_exit(0);
      },
      testing::ExitedWithCode(0), "");
  ::syscall(SYS_write, empty[1], "y", 1);
  // The byte written above ends the blocked read; without it this join would never return.
  blocked.join();
  ::close(empty[0]);
  ::close(empty[1]);
}

// An action may free its own hook: that waits for the calls of other threads, not its own.
TEST(OsalHooks, AnActionMayDisableItsOwnCall) {
  Unistd mock(false);
  EXPECT_CALL(mock, read(_, _, _)).WillOnce([](int, void*, unsigned long) {
    // The hook is freed while its own call is still running, so the result 3 must still reach the
    // caller. The next read then goes to libc and fails with EBADF.
    Unistd::disable_read();
    return 3L;
  });
  EXPECT_EQ(posix::read(0, nullptr, 0), 3);
  errno = 0;
  EXPECT_EQ(posix::read(-1, nullptr, 0), -1);
  EXPECT_EQ(errno, EBADF);
}

// Calls keep arriving while mocks come and go: each lands either on libc or on a complete
// object whose real defaults are set, never on an empty or half-built hook.
TEST(OsalHooks, CallsRacingWithMockLifetimesAlwaysGetARealAnswer) {
  // The check can tell a misplaced call: a mock without its real defaults would answer close(-1)
  // with 0, while libc and a complete object both give -1 and EBADF.
  EXPECT_EQ(wrong_answers_while_mocks_come_and_go<Unistd>([] {
              errno = 0;
              return posix::close(-1) == -1 && errno == EBADF;
            }),
            0);
}

// Real_function takes its way of looking up a symbol from a tag type, and this tag serves the test
// alone.
struct Test_library {
  static constexpr tovo::mock::detail::Lookup lookup = tovo::mock::detail::Lookup::next;
};

TEST(OsalHooks, MissingRealFunctionIsReportedEachTime) {
  tovo::mock::detail::Real_function<int(), Test_library> missing{"orva_no_such_function"};
  // The second round shows that a failed lookup is not remembered as a usable function: it must
  // throw again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      missing();
      ADD_FAILURE() << "no error";
    } catch (std::runtime_error const& error) {
      EXPECT_THAT(error.what(), testing::StartsWith("dlsym(orva_no_such_function) failed: "));
    }
  }
}

}  // namespace

namespace mock = tovo::osal::mock;

// Each row builds two objects of one class and names the hook its constructor takes first, so
// reordering the installation in a mock class changes the expected name here. Stat reports
// "__xstat" because its hook carries that name, not "stat".
TEST(OsalHooks, EachClassNamesItsFirstSymbolWhenRefused) {
  std::pair<std::function<void()>, char const*> const table[] = {
      {twice<mock::Fcntl>(false), "open"},
      {twice<mock::Glob>(), "glob"},
      {twice<mock::Statvfs>(), "statvfs"},
      {twice<mock::Stdio>(), "rename"},
      {twice<mock::Stdlib>(), "getenv"},
      {twice<mock::Unistd>(false), "close"},
      {twice<mock::Ioctl>(false), "ioctl"},
      {twice<mock::MThread>(), "pthread_create"},
      {twice<mock::Thread_join>(false), "pthread_join"},
      {twice<mock::Thread_detach>(false), "pthread_detach"},
      {twice<mock::Signal>(), "sigaction"},
      {twice<mock::Socket>(false), "socket"},
      {twice<mock::Send>(false), "send"},
      {twice<mock::Recv>(false), "recv"},
      {twice<mock::Accept>(false), "accept"},
      {twice<mock::Listen>(false), "listen"},
      {twice<mock::Poll>(false), "poll"},
      {twice<mock::Stat>(), "__xstat"},
      {twice<mock::MockResources>(), "getrusage"},
  };
  for (auto const& [construct, symbol] : table) {
    // The exception from the second object also destroys the first, which frees its hooks before
    // the next row.
    EXPECT_EQ(registration_error(construct), std::string("Mock function already registered: ") + symbol);
  }
}
