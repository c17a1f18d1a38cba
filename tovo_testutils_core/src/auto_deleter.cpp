#include "tovo/testutils/auto_deleter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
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

namespace {
// The process-wide directory. A googletest environment removes it when the environments
// are torn down after the last test (after the last round of --gtest_repeat), so that
// trouble is a failure of the run, reported before its verdict and seen in its exit
// status. The environment is registered when the library is loaded: registered later, from
// another environment's SetUp or TearDown, it would grow googletest's list of environments
// while googletest walks it; and registered first, it is torn down last, after the
// environments that may still use the directory. A directory made where no test run
// follows is removed at exit, and trouble then ends the process with a failure status.
class Static_tmp_dir {
 public:
  static Static_tmp_dir& instance() {
    static Static_tmp_dir directory;
    return directory;
  }

  std::string path() {
    std::lock_guard<std::mutex> const lock(mutex_);
    if (directory_.get_path().empty()) directory_ = create_tmp_dir();
    return directory_.get_path();
  }

  /// Removes the directory; trouble is a failure of what googletest is running.
  void remove() {
    std::lock_guard<std::mutex> const lock(mutex_);
    Auto_deleter const removed = std::move(directory_);
  }

  Static_tmp_dir(Static_tmp_dir const&) = delete;
  Static_tmp_dir& operator=(Static_tmp_dir const&) = delete;

  // After the verdict a googletest failure would change nothing: trouble ends the process.
  ~Static_tmp_dir() {
    std::string const& path = directory_.get_path();
    if (path.empty() || !file_exists(path) || ::rmdir(path.c_str()) == 0) return;
    int const error = errno;
    std::fprintf(stderr, "deleting %s failed: %s\n", path.c_str(), std::strerror(error));
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }

 private:
  Static_tmp_dir() = default;

  std::mutex mutex_;
  Auto_deleter directory_;
};

struct Cleanup : testing::Environment {
  void TearDown() override { Static_tmp_dir::instance().remove(); }
};

// googletest owns and deletes the environment.
[[maybe_unused]] testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new Cleanup);
}  // namespace

std::string get_static_tmp_dir() { return Static_tmp_dir::instance().path(); }

std::string add_tmp_dir(std::string const& name) { return get_static_tmp_dir() + "/" + name; }

Auto_deleter create_tmp_file_in_tmp_dir(std::string const& name) { return create_tmp_file(add_tmp_dir(name)); }

}  // namespace tovo::testutils
