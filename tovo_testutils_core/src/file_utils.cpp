/*
 * Thin wrappers over POSIX and stream calls with which tests inspect and change files. The queries
 * answer for a missing path with false, empty or zero, while the changes throw std::system_error
 * with the errno of the failed call. rename and fdatasync first ask file_exists and return quietly
 * if the path is absent. That check uses stat, which follows links, so a dangling link counts as
 * missing.
 */
#include "tovo/testutils/file_utils.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

namespace tovo::testutils {

namespace {
[[noreturn]] void throw_errno(char const* what) { throw std::system_error(errno, std::system_category(), what); }
}  // namespace

bool file_exists(std::string const& path) {
  struct ::stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool file_is_empty(std::string const& path) {
  struct ::stat info {};
  return ::stat(path.c_str(), &info) != 0 || info.st_size == 0;
}

std::uint64_t get_file_size(std::string const& path) {
  // Opened at its end, the stream's position is the size in bytes.
  std::ifstream file(path, std::ios::binary | std::ios::ate);
  if (!file) return 0;
  return static_cast<std::uint64_t>(file.tellg());
}

std::string get_file_content(std::string const& path) {
  std::ifstream file(path);
  if (!file) return {};
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

void make_dir(std::string const& path, unsigned int mode) {
  if (::mkdir(path.c_str(), mode) != 0) {
    throw std::system_error(errno, std::system_category(), "mkdir('" + path + "')");
  }
}

void make_dirs(std::string const& path, unsigned int mode) {
  // Each slash ends an ancestor: "/a/b" gives "", skipped as slash is 0, then "/a"; the path
  // itself is made after the loop. With a trailing slash the loop makes the whole path.
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string const prefix = path.substr(0, slash);
    if (slash != 0 && !file_exists(prefix)) make_dir(prefix, mode);
  }
  if (!file_exists(path)) make_dir(path, mode);
}

void rename(std::string const& from, std::string const& to) {
  if (!file_exists(from)) return;
  if (std::rename(from.c_str(), to.c_str()) != 0) throw_errno("rename()");
}

void fdatasync(std::string const& path) {
  if (!file_exists(path)) return;
  // Without O_NONBLOCK a FIFO at the path would hold open() until a writer came.
  int const fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw_errno("open()");
  int const result = ::fdatasync(fd);
  // Kept because close may overwrite errno.
  int const error = errno;
  ::close(fd);
  if (result != 0) throw std::system_error(error, std::system_category(), "fdatasync()");
}

std::string get_non_existent_file() {
  std::string non_existent_file = "/tmp/blablablablabla";
  EXPECT_TRUE(!file_exists(non_existent_file));
  return non_existent_file;
}

}  // namespace tovo::testutils
