/*
 * Calls the tovo::osal::posix wrappers against the real system and checks results and errno. For
 * stat and lstat the program defines glibc's versioned entry points itself: each goes through
 * pass_on, which counts the call, stores its version and forwards it to libc. The tests read those
 * shared records, while the remaining ones use pipes, sockets and the environment directly.
 */
#include "tovo/osal/posix.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

// The test program interposes libc's versioned stat entry points, as the test utilities do,
// records the version argument and passes each call on to libc.
extern "C" {
int __xstat(int version, char const* path, struct stat* buffer);   // NOLINT(bugprone-reserved-identifier): glibc's name
int __lxstat(int version, char const* path, struct stat* buffer);  // NOLINT(bugprone-reserved-identifier): glibc's name
}

namespace {
using Stat_entry = int (*)(int, char const*, struct stat*);
std::atomic<int> xstat_calls{0};
std::atomic<int> lxstat_calls{0};
std::atomic<int> last_version{-1};

int pass_on(char const* symbol, std::atomic<int>& calls, int version, char const* path, struct stat* buffer) {
  ++calls;
  last_version = version;
  // RTLD_NEXT skips this program's own definition; a lookup that found it again would recurse
  // without end.
  auto const real = reinterpret_cast<Stat_entry>(::dlsym(RTLD_NEXT, symbol));
  return real(version, path, buffer);
}
}  // namespace

int __xstat(int version, char const* path, struct stat* buffer) {
  return pass_on("__xstat", xstat_calls, version, path, buffer);
}
int __lxstat(int version, char const* path, struct stat* buffer) {
  return pass_on("__lxstat", lxstat_calls, version, path, buffer);
}

namespace {

namespace posix = tovo::osal::posix;

TEST(Posix, StatAndLstatReachLibcsVersionedEntryPointsWithVersionZero) {
  struct ::stat info {};
  // The counters cover the whole process, so the test checks the increase, not the total.
  int const stat_before = xstat_calls;
  int const lstat_before = lxstat_calls;
  EXPECT_EQ(posix::stat("/proc/self/exe", &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(xstat_calls, stat_before + 1);
  EXPECT_EQ(last_version, 0);
  // Clears the 0 left by stat, so that the check after lstat can't pass on the old value.
  last_version = -1;
  EXPECT_EQ(posix::lstat("/proc/self/exe", &info), 0);
  // The same path is a regular file to stat, which follows the link, and a link to lstat.
  EXPECT_TRUE(S_ISLNK(info.st_mode));
  EXPECT_EQ(lxstat_calls, lstat_before + 1);
  EXPECT_EQ(last_version, 0);
}

TEST(Posix, FailuresLeaveTheCallsOwnErrno) {
  errno = 0;
  EXPECT_EQ(posix::unlink("/nonexistent/orva-test-file"), -1);
  EXPECT_EQ(errno, ENOENT);
  errno = 0;
  EXPECT_EQ(posix::close(-1), -1);
  EXPECT_EQ(errno, EBADF);
  // errno still holds EBADF here, so ENOENT below must come from stat.
  struct ::stat info {};
  EXPECT_EQ(posix::stat("/nonexistent", &info), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(Posix, GetenvGivesNullForAnUnsetName) {
  EXPECT_EQ(posix::getenv("ORVA_TEST_CERTAINLY_UNSET_VARIABLE"), nullptr);
  ::setenv("ORVA_TEST_SET_VARIABLE", "value", 1);
  EXPECT_STREQ(posix::getenv("ORVA_TEST_SET_VARIABLE"), "value");
}

TEST(Posix, CallsReachTheSystem) {
  int fds[2];
  ASSERT_EQ(posix::pipe(fds), 0);
  EXPECT_EQ(posix::write(fds[1], "abc", 3), 3);
  // Zeroed and one byte larger than the message, so the three bytes read end in a NUL for
  // EXPECT_STREQ.
  char buffer[4] = {};
  EXPECT_EQ(posix::read(fds[0], buffer, sizeof buffer), 3);
  EXPECT_STREQ(buffer, "abc");
  // Without O_NONBLOCK the read of the emptied pipe would block for ever, because the write end is
  // still open.
  EXPECT_EQ(posix::fcntl(fds[0], F_SETFL, O_NONBLOCK), 0);
  EXPECT_NE(posix::fcntl(fds[0], F_GETFL) & O_NONBLOCK, 0);
  EXPECT_EQ(posix::read(fds[0], buffer, sizeof buffer), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(posix::close(fds[0]), 0);
  EXPECT_EQ(posix::close(fds[1]), 0);

  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(posix::send(pair[0], "x", 1, MSG_NOSIGNAL), 1);
  // The time-out of 10000 ms bounds the wait if the byte never arrives.
  pollfd wait{pair[1], POLLIN, 0};
  EXPECT_EQ(posix::poll(&wait, 1, 10000), 1);
  EXPECT_EQ(posix::recv(pair[1], buffer, 1, 0), 1);
  ::close(pair[0]);
  // With the peer closed, MSG_NOSIGNAL turns the SIGPIPE that would end the program into a plain
  // EPIPE.
  EXPECT_EQ(posix::send(pair[1], "y", 1, MSG_NOSIGNAL), -1);
  EXPECT_EQ(errno, EPIPE);
  ::close(pair[1]);
}

}  // namespace
