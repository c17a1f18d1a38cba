/*
 * Checks the Stat, MockResources and Process mocks, and the path helpers of the common namespace.
 * Stat and getrusage calls go through hooks that admit one object of a class at a time, whereas
 * Process is found through the pointer `process_mock`, which a newer object takes over.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>

#include "orva_test/temp_dir.h"
#include "tovo/osal/common.h"
#include "tovo/osal/mock/stat.h"
#include "tovo/osal/posix.h"

namespace {

namespace posix = tovo::osal::posix;
namespace common = tovo::osal::common;
namespace mock = tovo::osal::mock;
using orva_test::Temp_dir;
using testing::_;
using testing::Return;

TEST(OsalStatMocks, WithoutMockStatIsReal) {
  Temp_dir dir;
  std::string const path = dir.file("f");
  ::close(::open(path.c_str(), O_WRONLY | O_CREAT, 0600));
  struct ::stat info {};
  EXPECT_EQ(posix::stat(path.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(posix::lstat(path.c_str(), &info), 0);
  EXPECT_EQ(posix::stat(dir.file("missing").c_str(), &info), -1);
}

TEST(OsalStatMocks, UnscriptedCallsReturnZeroAndTouchNothing) {
  Temp_dir dir;
  testing::NiceMock<mock::Stat> stat;
  testing::NiceMock<mock::MockResources> resources;
  struct ::stat info;
  // Every byte is set to 0x5a, so a field the mock leaves alone reads back as that byte repeated.
  std::memset(&info, 0x5a, sizeof info);
  EXPECT_EQ(posix::stat("/", &info), 0);
  EXPECT_EQ(info.st_size, 0x5a5a5a5a5a5a5a5a);
  std::string const directory = dir.file("d");
  EXPECT_EQ(posix::mkdir(directory.c_str(), 0700), 0);
  // access goes directly to libc and confirms that the mkdir answered with 0 made no directory.
  EXPECT_NE(::access(directory.c_str(), F_OK), 0);
  rusage usage;
  std::memset(&usage, 0x5a, sizeof usage);
  EXPECT_EQ(posix::getrusage(RUSAGE_SELF, &usage), 0);
  EXPECT_EQ(usage.ru_maxrss, 0x5a5a5a5a5a5a5a5a);
}

TEST(OsalStatMocks, StatMethodsSeeNoVersion) {
  mock::Stat stat;
  struct ::stat info {};
  // The stat and lstat hooks carry a version argument, for which the forwarder passes 0. The
  // wrappers of Stat drop it, so expectations name only the path and the buffer. The different
  // results show that each call reached its own method.
  EXPECT_CALL(stat, stat(testing::StrEq("/a"), &info)).WillOnce(Return(-1));
  EXPECT_CALL(stat, lstat(testing::StrEq("/b"), &info)).WillOnce(Return(-2));
  EXPECT_CALL(stat, fchmod(3, 0400u)).WillOnce(Return(-3));
  EXPECT_EQ(posix::stat("/a", &info), -1);
  EXPECT_EQ(posix::lstat("/b", &info), -2);
  EXPECT_EQ(posix::fchmod(3, 0400), -3);
}

TEST(OsalStatMocks, SecondObjectsAreRefused) {
  mock::Stat stat;
  mock::MockResources resources;
  // Lambdas without captures convert to plain function pointers. The first element spells out the
  // pair type, and the braced second one is converted to it.
  for (auto [construct, symbol] : {std::pair<void (*)(), char const*>{[] { mock::Stat other; }, "__xstat"},
                                   {[] { mock::MockResources other; }, "getrusage"}}) {
    try {
      construct();
      // Reached only if the second object was accepted; the symbol tells which class failed.
      ADD_FAILURE() << symbol;
    } catch (std::logic_error const& error) {
      EXPECT_EQ(std::string(error.what()), std::string("Mock function already registered: ") + symbol);
    }
  }
}

TEST(OsalStatMocks, ExecutablePathComesFromTheLastProcess) {
  EXPECT_EQ(common::get_executable_path(), "");
  {
    mock::Process process;
    EXPECT_CALL(process, get_executable_path()).WillOnce(Return("/opt/t/unit"));
    EXPECT_EQ(common::get_executable_path(), "/opt/t/unit");
  }
  mock::Process first;
  // first is no longer the current mock once second has been built, so it must not be asked.
  EXPECT_CALL(first, get_executable_path()).Times(0);
  { mock::Process second; }
  // Destroying second leaves no current mock instead of bringing first back, so the answer is the
  // one given before any Process existed.
  EXPECT_EQ(common::get_executable_path(), "");
  EXPECT_EQ(mock::process_mock, nullptr);
}

TEST(OsalStatMocks, DirectoryTableIsThatOfTheRealLibrary) {
  EXPECT_EQ(common::get_full_adaptive_sysconf_dir(), "/etc/adaptive");
  EXPECT_EQ(common::get_full_runstate_dir(), "/var/run");
  // join_path puts a separator between the parts even if one already ends in a slash: "a/" and "b"
  // give "a//b".
  EXPECT_EQ(common::join_path({"a/", "b"}), "a//b");
}

}  // namespace
