#pragma once
/// Access-mode changes that undo themselves. Failed system calls throw std::system_error
/// with errno, the system category and "stat(<path>)" or "chmod(<path>)".

#include <sys/types.h>

#include <string>

namespace tovo::testutils {

/// The whole st_mode of `path` (file type and permission bits).
unsigned int get_mode(std::string const& path);
/// chmod(path, mode).
void chmod_(std::string const& path, unsigned int mode);

/// Changes the mode of `path` and restores the earlier one when destroyed, in the process
/// that made the change (not in a forked child), unless the file has been deleted meanwhile
/// (a failing restore is silent). The file is held by a descriptor from the start: the mode
/// is restored on the file that was changed, never on what a link swapped in at the path
/// (in a folder that others can write) points to. Movable, not copyable: the mode is
/// restored once.
class Tmp_mode_change {
 public:
  /// Throws when the mode cannot be read or changed; nothing is to be restored then.
  Tmp_mode_change(std::string path, unsigned int mode);
  Tmp_mode_change(Tmp_mode_change&& other) noexcept;
  Tmp_mode_change& operator=(Tmp_mode_change&& other) noexcept;
  Tmp_mode_change(Tmp_mode_change const&) = delete;
  Tmp_mode_change& operator=(Tmp_mode_change const&) = delete;
  ~Tmp_mode_change();

  std::string const& get_path() const;

 protected:
  /// Changes the held file's mode; throws "chmod(<path>)".
  void change_to(unsigned int mode);

 private:
  [[noreturn]] void fail(char const* call);
  void restore() noexcept;

  std::string m_path;
  unsigned int m_old_mode = 0;
  pid_t m_owner = 0;
  int m_fd = -1;
};

/// Read-only for its owner: 0500 for a directory, 0400 for anything else.
class Tmp_read_only : public Tmp_mode_change {
 public:
  explicit Tmp_read_only(std::string const& path);
  /// chmod 0500 of the held file; the destructor still restores the mode from before the
  /// change.
  void set_user_rx();
};

/// The mode of `path` without the owner-read and group-read bits, until destroyed.
Tmp_mode_change create_tmp_not_readable(std::string const& path);

}  // namespace tovo::testutils
