#pragma once
/// Small file functions for tests. Failed system calls throw std::system_error with errno,
/// the system category and the call's name.

#include <cstdint>
#include <string>

namespace tovo::testutils {

/// stat succeeds.
bool file_exists(std::string const& path);
/// stat fails, or the size is 0.
bool file_is_empty(std::string const& path);
/// 0 for a file that cannot be opened.
std::uint64_t get_file_size(std::string const& path);
/// "" for a file that cannot be opened.
std::string get_file_content(std::string const& path);
/// mkdir(path, mode). Throws "mkdir('<path>')".
void make_dir(std::string const& path, unsigned int mode);
/// Makes every missing ancestor of `path`, then `path`: a/b/c makes a, a/b and a/b/c.
void make_dirs(std::string const& path, unsigned int mode);
/// Nothing when `from` does not exist. Throws "rename()".
void rename(std::string const& from, std::string const& to);
/// Flushes the file's data to its device; nothing when it does not exist. Throws "open()"
/// or "fdatasync()" (EINVAL for a FIFO, which is opened without waiting for a writer).
void fdatasync(std::string const& path);
/// "/tmp/blablablablabla"; a non-fatal test failure when it exists. The path is fixed and
/// /tmp is open to every user, so anyone can create it and fail every test that calls this;
/// a test that needs a missing path of its own names one inside a directory it made
/// (create_tmp_dir()).
std::string get_non_existent_file();

}  // namespace tovo::testutils
