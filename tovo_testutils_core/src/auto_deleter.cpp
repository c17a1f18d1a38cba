#include "tovo/testutils/auto_deleter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "tovo/testutils/file_utils.h"

namespace tovo::testutils {

Auto_deleter::Auto_deleter(std::string path, bool exist_ok) : m_file(std::move(path)) {
  EXPECT_FALSE(file_exists(m_file) && !exist_ok) << "file " << m_file << " should not exist but does";
}

Auto_deleter::Auto_deleter(Auto_deleter&& other) noexcept : m_file(std::exchange(other.m_file, {})) {}

Auto_deleter& Auto_deleter::operator=(Auto_deleter&& other) noexcept {
  if (this != &other) {
    Auto_deleter old(std::move(*this));
    m_file = std::exchange(other.m_file, {});
  }
  return *this;
}

Auto_deleter::~Auto_deleter() {
  if (m_file.empty() || !file_exists(m_file)) return;
  int const rc = std::remove(m_file.c_str());
  int const error = errno;
  EXPECT_EQ(0, rc) << "deleting " << m_file << " failed: " << std::strerror(error);
  EXPECT_FALSE(file_exists(m_file)) << "supposedly deleted file " << m_file << " still exists";
}

std::string const& Auto_deleter::get_path() const { return m_file; }

void Auto_deleter::remove() {
  if (m_file.empty() || !file_exists(m_file)) return;
  ASSERT_EQ(0, std::remove(m_file.c_str())) << "File \"" << m_file << "\" deletion failed.";
}

Auto_deleter create_tmp_dir() {
  char path[] = "/tmp/ara_per_test.XXXXXX";
  if (::mkdtemp(path) == nullptr) throw std::system_error(errno, std::system_category());
  return Auto_deleter(path, true);
}

Auto_deleter create_tmp_file(std::string const& path) {
  { std::ofstream const created(path, std::ios::out | std::ios::trunc); }
  return Auto_deleter(path, true);
}

Auto_deleter make_user_defined_tmp_dir(std::string const& path) {
  if (::mkdir(path.c_str(), 0775) != 0) throw std::system_error(errno, std::system_category(), "mkdir(" + path + ")");
  return Auto_deleter(path, true);
}

std::string get_static_tmp_dir() {
  static Auto_deleter const directory = create_tmp_dir();
  return directory.get_path();
}

std::string add_tmp_dir(std::string const& name) { return get_static_tmp_dir() + "/" + name; }

Auto_deleter create_tmp_file_in_tmp_dir(std::string const& name) { return create_tmp_file(add_tmp_dir(name)); }

}  // namespace tovo::testutils
