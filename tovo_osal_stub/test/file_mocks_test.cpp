/*
 * Checks the Fcntl, Glob, Statvfs, Stdlib and Stdio mocks through the posix forwarders that
 * production code would call. A mock takes effect by being constructed and lets go when its scope
 * ends, so each test keeps its mocks as locals. Calls written with a leading `::` go straight to
 * libc and serve as the independent check or set-up.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "orva_test/temp_dir.h"
#include "tovo/osal/mock/fcntl.h"
#include "tovo/osal/mock/file.h"
#include "tovo/osal/posix.h"

namespace {

namespace posix = tovo::osal::posix;
namespace mock = tovo::osal::mock;
using orva_test::Temp_dir;
using testing::_;
using testing::Return;

TEST(OsalFileMocks, FcntlWithRealCallsOpensBothForms) {
  Temp_dir dir;
  testing::NiceMock<mock::Fcntl> fcntl(true);
  std::string const path = dir.file("made");
  ::umask(022);
  // A umask of 022 removes only write permission for group and others, which 0640 does not grant:
  // 0640 & ~022 = 0640. Under an inherited mask such as 077 the file would get 0600 and the check
  // below would fail.
  int const created = posix::open(path.c_str(), O_WRONLY | O_CREAT, 0640);
  ASSERT_GE(created, 0);
  struct ::stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  int const opened = posix::open(path.c_str(), O_RDONLY);
  ASSERT_GE(opened, 0);
  EXPECT_EQ(posix::fcntl(opened, F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_EQ(posix::fcntl(opened, F_SETFD, FD_CLOEXEC), 0);
  EXPECT_EQ(posix::fcntl(opened, F_GETFD), FD_CLOEXEC);
  ::close(created);
  ::close(opened);
}

// The forms with and without the last argument are separate mock methods, and the four different
// results show which one answered.
TEST(OsalFileMocks, FcntlFormsReachTheirOwnMethods) {
  mock::Fcntl fcntl(false);
  EXPECT_CALL(fcntl, open(_, O_RDONLY)).WillOnce(Return(11));
  EXPECT_CALL(fcntl, open(_, O_CREAT, 0600u)).WillOnce(Return(12));
  EXPECT_CALL(fcntl, fcntl(3, F_GETFL)).WillOnce(Return(13));
  EXPECT_CALL(fcntl, fcntl(3, F_SETFL, O_NONBLOCK)).WillOnce(Return(14));
  EXPECT_EQ(posix::open("p", O_RDONLY), 11);
  EXPECT_EQ(posix::open("p", O_CREAT, 0600), 12);
  EXPECT_EQ(posix::fcntl(3, F_GETFL), 13);
  EXPECT_EQ(posix::fcntl(3, F_SETFL, O_NONBLOCK), 14);
}

TEST(OsalFileMocks, UnscriptedCallsReturnZeroAndWriteNothing) {
  testing::NiceMock<mock::Glob> glob;
  testing::NiceMock<mock::Statvfs> statvfs;
  testing::NiceMock<mock::Stdlib> stdlib;
  testing::NiceMock<mock::Stdio> stdio;
  glob_t found;
  // The fill pattern makes a write by the mock visible: eight untouched bytes of 0x5a read back as
  // 0x5a5a5a5a5a5a5a5a.
  std::memset(&found, 0x5a, sizeof found);
  EXPECT_EQ(posix::glob("*", 0, nullptr, &found), 0);
  EXPECT_EQ(found.gl_pathc, 0x5a5a5a5a5a5a5a5aul);
  struct ::statvfs fs;
  std::memset(&fs, 0x5a, sizeof fs);
  EXPECT_EQ(posix::statvfs("/", &fs), 0);
  EXPECT_EQ(fs.f_bsize, 0x5a5a5a5a5a5a5a5aul);
  EXPECT_EQ(posix::getenv("PATH"), nullptr);
  // A real rename of a missing path would give -1, so 0 shows that the mock answered.
  EXPECT_EQ(posix::rename("/nonexistent/a", "/nonexistent/b"), 0);
}

TEST(OsalFileMocks, ScriptedCallsGetTheirArguments) {
  mock::Stdlib stdlib;
  mock::Stdio stdio;
  char value[] = "scripted";
  EXPECT_CALL(stdlib, getenv(testing::StrEq("HOME"))).WillOnce(Return(value));
  EXPECT_CALL(stdio, rename(testing::StrEq("a"), testing::StrEq("b"))).WillOnce(Return(-1));
  // This compares addresses, not text: the scripted pointer itself must come back.
  EXPECT_EQ(posix::getenv("HOME"), value);
  EXPECT_EQ(posix::rename("a", "b"), -1);
}

TEST(OsalFileMocks, WithoutMocksTheCallsAreReal) {
  Temp_dir dir;
  std::string const from = dir.file("from");
  std::string const to = dir.file("to");
  ::close(::open(from.c_str(), O_WRONLY | O_CREAT, 0600));
  EXPECT_EQ(posix::rename(from.c_str(), to.c_str()), 0);
  EXPECT_EQ(::access(to.c_str(), F_OK), 0);
  glob_t found{};
  EXPECT_EQ(posix::glob(dir.file("*").c_str(), 0, nullptr, &found), 0);
  // After the rename only "to" is left in the directory, so the pattern matches one path.
  ASSERT_EQ(found.gl_pathc, 1u);
  EXPECT_EQ(std::string(found.gl_pathv[0]), to);
  posix::globfree(&found);
}

}  // namespace
