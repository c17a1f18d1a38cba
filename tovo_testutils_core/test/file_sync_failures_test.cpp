// fdatasync of a path whose open or sync fails: failures that a real file cannot be made
// to give, scripted through the libc interposers.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "tovo/testutils/auto_deleter.h"
#include "tovo/testutils/file_utils.h"
#include "tovo/testutils/mock/open.h"
#include "tovo/testutils/mock/unistd.h"

namespace {

namespace mock = tovo::testutils::mock;
using testing::_;

std::string failure_of_fdatasync(std::string const& path, int expected_errno) {
  try {
    tovo::testutils::fdatasync(path);
  } catch (std::system_error const& error) {
    EXPECT_EQ(error.code().value(), expected_errno);
    return error.what();
  }
  return "no error";
}

TEST(FileSync, FailedOpenIsThrownWithItsErrno) {
  tovo::testutils::Auto_deleter file = tovo::testutils::create_tmp_file_in_tmp_dir("unopenable");
  testing::NiceMock<mock::Open> open_mock(true);
  EXPECT_CALL(open_mock, open(testing::StrEq(file.get_path()), _)).WillOnce([](char const*, int) {
    errno = EACCES;
    return -1;
  });
  EXPECT_EQ(failure_of_fdatasync(file.get_path(), EACCES), "open(): Permission denied");
}

TEST(FileSync, FailedSyncIsThrownWithItsErrnoAfterTheClose) {
  tovo::testutils::Auto_deleter file = tovo::testutils::create_tmp_file_in_tmp_dir("unsyncable");
  testing::NiceMock<mock::Unistd> unistd(true);
  testing::Sequence order;
  EXPECT_CALL(unistd, fdatasync(_)).InSequence(order).WillOnce([](int) {
    errno = EIO;
    return -1;
  });
  // The close in between must not disturb the errno that is thrown.
  EXPECT_CALL(unistd, close(_)).InSequence(order).WillOnce([](int fd) {
    auto const result = static_cast<int>(::syscall(SYS_close, fd));  // past the interposer
    errno = EBADF;
    return result;
  });
  EXPECT_EQ(failure_of_fdatasync(file.get_path(), EIO), "fdatasync(): Input/output error");
}

}  // namespace
