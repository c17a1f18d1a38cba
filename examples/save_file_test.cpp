// A unit test as an application developer writes it: the real file system for the good
// path, a scripted failure of write for the error path that a disk cannot easily provoke.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tovo/osal/mock/unistd.h"
#include "tovo/osal/posix.h"
#include "tovo/testutils/auto_deleter.h"
#include "tovo/testutils/file_utils.h"

namespace {

// The code under test: writes `text` to `path`, false when any step fails.
bool save_text(std::string const& path, std::string const& text) {
  int const fd = tovo::osal::posix::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644u);
  if (fd < 0) return false;
  bool const written = tovo::osal::posix::write(fd, text.data(), text.size()) == static_cast<long>(text.size());
  return tovo::osal::posix::close(fd) == 0 && written;
}

TEST(SaveText, WritesTheWholeText) {
  tovo::testutils::Auto_deleter const file = tovo::testutils::create_tmp_file_in_tmp_dir("saved.txt");
  ASSERT_TRUE(save_text(file.get_path(), "hello"));
  EXPECT_EQ(tovo::testutils::get_file_content(file.get_path()), "hello");
}

TEST(SaveText, ReportsAFullDisk) {
  tovo::testutils::Auto_deleter const file = tovo::testutils::create_tmp_file_in_tmp_dir("full.txt");
  testing::NiceMock<tovo::osal::mock::Unistd> unistd(true);  // real calls unless scripted
  EXPECT_CALL(unistd, write(testing::_, testing::_, 5)).WillOnce([](int, void const*, unsigned long) {
    errno = ENOSPC;
    return -1L;
  });
  EXPECT_FALSE(save_text(file.get_path(), "hello"));
}

}  // namespace
