#include "tovo/testutils/auto_deleter.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "tovo/testutils/file_utils.h"

namespace tovo::testutils {

namespace {
// Whether anything is at the path, a link itself included: a dangling link is still there
// to be deleted.
bool is_there(std::string const& path) {
  struct ::stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}
}  // namespace

Auto_deleter::Auto_deleter(std::string path, bool exist_ok) : m_file(std::move(path)), m_owner(::getpid()) {
  EXPECT_FALSE(file_exists(m_file) && !exist_ok) << "file " << m_file << " should not exist but does";
}

Auto_deleter::Auto_deleter(Auto_deleter&& other) noexcept
    : m_file(std::exchange(other.m_file, {})), m_owner(other.m_owner) {}

Auto_deleter& Auto_deleter::operator=(Auto_deleter&& other) noexcept {
  if (this != &other) {
    Auto_deleter old(std::move(*this));
    m_file = std::exchange(other.m_file, {});
    m_owner = other.m_owner;
  }
  return *this;
}

Auto_deleter::~Auto_deleter() {
  if (m_file.empty() || m_owner != ::getpid() || !is_there(m_file)) return;
  int const rc = std::remove(m_file.c_str());
  int const error = errno;
  EXPECT_EQ(0, rc) << "deleting " << m_file << " failed: " << std::strerror(error);
  EXPECT_FALSE(is_there(m_file)) << "supposedly deleted file " << m_file << " still exists";
}

std::string const& Auto_deleter::get_path() const { return m_file; }

void Auto_deleter::remove() {
  if (m_file.empty() || !is_there(m_file)) return;
  ASSERT_EQ(0, std::remove(m_file.c_str())) << "File \"" << m_file << "\" deletion failed.";
}

namespace {
constexpr char tmp_dir_pattern[] = "/tmp/ara_per_test.XXXXXX";

std::string make_tmp_dir(std::string pattern) {
  if (::mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::system_category());
  return pattern;
}
}  // namespace

Auto_deleter create_tmp_dir() { return Auto_deleter(make_tmp_dir(tmp_dir_pattern), true); }

Auto_deleter create_tmp_file(std::string const& path) {
  { std::ofstream const created(path, std::ios::out | std::ios::trunc); }
  return Auto_deleter(path, true);
}

Auto_deleter make_user_defined_tmp_dir(std::string const& path) {
  if (::mkdir(path.c_str(), 0775) != 0) throw std::system_error(errno, std::system_category(), "mkdir(" + path + ")");
  return Auto_deleter(path, true);
}

namespace {
// The start time of a process, in clock ticks since boot ("" when it cannot be read): with
// the pid it names one process, never another that has its pid later or elsewhere (in
// another PID namespace that shares /tmp).
std::string start_time_of(pid_t process) {
  std::ifstream in("/proc/" + std::to_string(process) + "/stat");
  std::string const line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::size_t const end_of_name = line.rfind(')');  // the command name may hold blanks
  if (end_of_name == std::string::npos) return {};
  std::istringstream fields(line.substr(end_of_name + 1));
  std::string field;
  for (int number = 3; number <= 22 && fields >> field; ++number) {  // starttime is field 22
    if (number == 22) return field;
  }
  return {};
}

// The name of a process: its pid and start time.
std::string name_of(pid_t process) { return std::to_string(process) + "-" + start_time_of(process); }

// The run: the process that loaded this library first, with the processes of its death
// tests. A forked child knows the run's process, and its name, from the memory it
// inherited; the child of a death test of the threadsafe style, the program started again,
// is a child of the run's process. So the environment, which the program and its other
// children own, is left alone. The name is read once, when the library is loaded, before
// any fork: read again, a process's start time can differ between what it reads of itself
// and what its child reads of it (qemu-user answers a process about itself with a start
// time of its own, often one tick later than the one that the kernel shows others).
struct Run {
  pid_t first_process = ::getpid();
  std::array<char, 64> first_name{};  // an array, so that the object stays trivially destructible

  Run() { std::snprintf(first_name.data(), first_name.size(), "%s", name_of(first_process).c_str()); }

  static bool is_death_test_child_run() { return !GTEST_FLAG_GET(internal_run_death_test).empty(); }

  /// Whether this process is the run's first, which alone removes the directories.
  bool is_first_process() const { return ::getpid() == first_process && !is_death_test_child_run(); }

  /// The run's name: its first process's pid and start time.
  std::string name() const { return is_death_test_child_run() ? name_of(::getppid()) : std::string{first_name.data()}; }

  /// The pattern of the directories of the death tests' processes.
  std::string children_pattern() const { return "/tmp/ara_per_test." + name() + ".XXXXXX"; }

  /// Removes, with all they hold, the directories that the run's other processes left.
  void remove_children_directories() const {
    std::string const prefix = "ara_per_test." + name() + ".";
    std::error_code error;
    for (std::filesystem::directory_iterator entry("/tmp", error), end; !error && entry != end;
         entry.increment(error)) {
      if (entry->path().filename().string().rfind(prefix, 0) != 0) continue;
      struct ::stat info {};
      if (::lstat(entry->path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) continue;
      std::error_code ignored;
      std::filesystem::remove_all(entry->path(), ignored);
    }
  }
};

// Trivially destructible, so usable at exit whatever the order of destruction; made at the
// latest when the library is loaded, before any fork.
Run const& run() {
  static Run const instance;
  return instance;
}

// The process-wide directory. A googletest environment removes it when the environments
// are torn down after the last test (after the last round of --gtest_repeat), so that
// trouble is a failure of the run, reported before its verdict and seen in its exit
// status. The environment is registered when the library is loaded: registered later, from
// another environment's SetUp or TearDown, it would grow googletest's list of environments
// while googletest walks it; and registered first, it is torn down last, after the
// environments that may still use the directory. A directory made where no test run
// follows is removed at exit, and trouble then ends the process with a failure status.
// Only the run's first process removes anything: a death test's child leaves the
// directory it shares with its parent alone, and its own is removed by the first process.
class Static_tmp_dir {
 public:
  static Static_tmp_dir& instance() {
    static Static_tmp_dir directory;
    return directory;
  }

  std::string path() {
    std::lock_guard<std::mutex> const lock(mutex_);
    if (path_.empty()) path_ = make_tmp_dir(run().is_first_process() ? tmp_dir_pattern : run().children_pattern());
    return path_;
  }

  /// Removes the directory; trouble is a failure of what googletest is running.
  void remove() {
    if (!run().is_first_process()) return;
    std::lock_guard<std::mutex> const lock(mutex_);
    if (!path_.empty()) Auto_deleter const removed(std::exchange(path_, {}), true);
    run().remove_children_directories();
  }

  Static_tmp_dir(Static_tmp_dir const&) = delete;
  Static_tmp_dir& operator=(Static_tmp_dir const&) = delete;

  // After the verdict a googletest failure would change nothing: trouble ends the process.
  ~Static_tmp_dir() {
    if (!run().is_first_process()) return;
    run().remove_children_directories();
    if (path_.empty() || !file_exists(path_) || ::rmdir(path_.c_str()) == 0) return;
    int const error = errno;
    std::fprintf(stderr, "deleting %s failed: %s\n", path_.c_str(), std::strerror(error));
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
  }

 private:
  Static_tmp_dir() = default;

  std::mutex mutex_;
  std::string path_;
};

struct Cleanup : testing::Environment {
  void TearDown() override { Static_tmp_dir::instance().remove(); }
};

// googletest owns and deletes the environment.
[[maybe_unused]] testing::Environment* const cleanup = testing::AddGlobalTestEnvironment(new Cleanup);
[[maybe_unused]] Run const& loaded_run = run();
}  // namespace

std::string get_static_tmp_dir() { return Static_tmp_dir::instance().path(); }

std::string add_tmp_dir(std::string const& name) { return get_static_tmp_dir() + "/" + name; }

Auto_deleter create_tmp_file_in_tmp_dir(std::string const& name) { return create_tmp_file(add_tmp_dir(name)); }

}  // namespace tovo::testutils
