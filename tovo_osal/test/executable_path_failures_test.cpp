// The executable path when reading the link fails or never fits: readlink scripted
// through the libc interposers, which also see the calls made inside libtovo_osal.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tovo/osal/common.h"
#include "tovo/testutils/mock/unistd.h"

namespace {

using testing::_;
using testing::StrEq;

TEST(ExecutablePath, IsEmptyWhenTheLinkCannotBeRead) {
  testing::NiceMock<tovo::testutils::mock::Unistd> unistd(true);
  EXPECT_CALL(unistd, readlink(StrEq("/proc/self/exe"), _, 256)).WillOnce([](char const*, char*, unsigned long) {
    errno = EACCES;
    return -1L;
  });
  EXPECT_EQ(tovo::osal::common::get_executable_path(), "");
}

// A read that fills the buffer is repeated with twice the room; a path that would need
// more than 64 KiB gives up, empty, instead of reading on for ever.
TEST(ExecutablePath, GrowsTheBufferWhileReadsFillItAndGivesUpPastTheLimit) {
  testing::NiceMock<tovo::testutils::mock::Unistd> unistd(true);
  std::vector<unsigned long> sizes;
  EXPECT_CALL(unistd, readlink(StrEq("/proc/self/exe"), _, _))
      .WillRepeatedly([&](char const*, char* buffer, unsigned long size) {
        sizes.push_back(size);
        std::memset(buffer, 'p', size);
        return static_cast<long>(size);
      });
  EXPECT_EQ(tovo::osal::common::get_executable_path(), "");
  EXPECT_EQ(sizes, (std::vector<unsigned long>{256, 512, 1024, 2048, 4096, 8192, 16384, 32768, 65536}));
}

TEST(ExecutablePath, AReadThatFitsAfterAFullOneIsTakenWhole) {
  testing::NiceMock<tovo::testutils::mock::Unistd> unistd(true);
  std::string const path = "/" + std::string(299, 'q');
  EXPECT_CALL(unistd, readlink(StrEq("/proc/self/exe"), _, _))
      .WillRepeatedly([&](char const*, char* buffer, unsigned long size) {
        unsigned long const n = std::min<unsigned long>(size, path.size());
        std::copy_n(path.data(), n, buffer);  // readlink writes no NUL
        return static_cast<long>(n);
      });
  EXPECT_EQ(tovo::osal::common::get_executable_path(), path);
}

}  // namespace
