#pragma once
/// Temporary files and directories that delete themselves. Problems while deleting are
/// non-fatal googletest failures of the running test; failed system calls while creating
/// are thrown as std::system_error with errno and the system category. No locking: an
/// object belongs to one thread, the process-wide directory is made once, thread-safely.
///
/// What a process made, only that process deletes: a deleter copied into a forked child
/// (the child of a death test, fast style) deletes nothing when the child ends.

#include <sys/types.h>

#include <string>

namespace tovo::testutils {

/// Owns one path and deletes it (a file, or an empty directory) when destroyed. An empty
/// path owns nothing. Movable, not copyable: the path is deleted once.
class Auto_deleter {
 public:
  Auto_deleter() = default;
  /// Takes `path`. When it exists already and `exist_ok` is false, reports a non-fatal
  /// failure ("file <path> should not exist but does") and owns it all the same.
  Auto_deleter(std::string path, bool exist_ok);
  Auto_deleter(Auto_deleter&& other) noexcept;
  Auto_deleter& operator=(Auto_deleter&& other) noexcept;
  Auto_deleter(Auto_deleter const&) = delete;
  Auto_deleter& operator=(Auto_deleter const&) = delete;
  /// Deletes the path when it is there (a link is deleted itself, dangling or not), in the
  /// process that made the deleter; failures are non-fatal test failures naming the path
  /// and the system's message, then "supposedly deleted file <path> still exists".
  ~Auto_deleter();

  std::string const& get_path() const;
  /// Deletes the path now, when it exists; a failure is a fatal test failure
  /// ("File \"<path>\" deletion failed."). The path stays set.
  void remove();

 private:
  std::string m_file;
  pid_t m_owner = 0;
};

/// A new directory /tmp/ara_per_test.XXXXXX. Throws std::system_error.
Auto_deleter create_tmp_dir();
/// Creates (or truncates) the file `path`; a file that cannot be made is ignored.
Auto_deleter create_tmp_file(std::string const& path);
/// mkdir(path, 0775). Throws std::system_error "mkdir(<path>)".
Auto_deleter make_user_defined_tmp_dir(std::string const& path);
/// The path of the process-wide temporary directory, made on the first call. It is
/// deleted when googletest's run ends, before its verdict, and must be empty by then
/// (files in it are deleted first by their own Auto_deleter): otherwise the run fails
/// with the deletion failures. A directory made after the run is deleted at exit, and
/// when that fails the process prints why and exits with EXIT_FAILURE. Safe from any
/// thread.
///
/// The child of a death test shares the directory that its parent made before it, and
/// never deletes it. A child that needs the directory first (a death test of the
/// threadsafe style runs the program again, fixture and all) gets a directory of its own,
/// /tmp/ara_per_test.<run>.XXXXXX (<run>: the pid and start time of the run's first
/// process, its parent), which the run's first process deletes with all it holds when
/// googletest's run ends and at exit: a child ends without cleaning up.
std::string get_static_tmp_dir();
/// get_static_tmp_dir() + "/" + name; creates nothing.
std::string add_tmp_dir(std::string const& name);
/// create_tmp_file(add_tmp_dir(name)).
Auto_deleter create_tmp_file_in_tmp_dir(std::string const& name);

}  // namespace tovo::testutils
