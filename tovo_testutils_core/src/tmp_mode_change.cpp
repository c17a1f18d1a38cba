#include "tovo/testutils/tmp_mode_change.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "tovo/testutils/file_utils.h"

namespace tovo::testutils {

unsigned int get_mode(std::string const& path) {
  struct ::stat info {};
  if (::stat(path.c_str(), &info) != 0) throw std::system_error(errno, std::system_category(), "stat(" + path + ")");
  return info.st_mode;
}

void chmod_(std::string const& path, unsigned int mode) {
  if (::chmod(path.c_str(), mode) != 0) throw std::system_error(errno, std::system_category(), "chmod(" + path + ")");
}

namespace {
// The file that a descriptor holds, by a name that no link swapped in at the path can
// redirect. Built in place: restoring a mode takes no memory, so it cannot fail for want
// of it.
struct Held_file {
  std::array<char, 32> name{};
  explicit Held_file(int fd) noexcept { std::snprintf(name.data(), name.size(), "/proc/self/fd/%d", fd); }
  char const* c_str() const noexcept { return name.data(); }
};

Held_file held_file(int fd) noexcept { return Held_file(fd); }
}  // namespace

// The file is held from the start, so that the mode is restored on the file that was
// changed, whatever has been put at its path meanwhile.
Tmp_mode_change::Tmp_mode_change(std::string path, unsigned int mode)
    : m_path(std::move(path)), m_owner(::getpid()), m_fd(::open(m_path.c_str(), O_PATH | O_CLOEXEC)) {
  if (m_fd < 0) throw std::system_error(errno, std::system_category(), "stat(" + m_path + ")");
  struct ::stat info {};
  if (::fstat(m_fd, &info) != 0) fail("stat(");
  m_old_mode = info.st_mode;
  if (::chmod(held_file(m_fd).c_str(), mode) != 0) fail("chmod(");
}

void Tmp_mode_change::fail(char const* call) {
  int const error = errno;
  ::close(std::exchange(m_fd, -1));
  throw std::system_error(error, std::system_category(), call + m_path + ")");
}

Tmp_mode_change::Tmp_mode_change(Tmp_mode_change&& other) noexcept
    : m_path(std::exchange(other.m_path, {})),
      m_old_mode(other.m_old_mode),
      m_owner(other.m_owner),
      m_fd(std::exchange(other.m_fd, -1)) {}

Tmp_mode_change& Tmp_mode_change::operator=(Tmp_mode_change&& other) noexcept {
  if (this != &other) {
    restore();
    m_path = std::exchange(other.m_path, {});
    m_old_mode = other.m_old_mode;
    m_owner = other.m_owner;
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

Tmp_mode_change::~Tmp_mode_change() { restore(); }

std::string const& Tmp_mode_change::get_path() const { return m_path; }

void Tmp_mode_change::change_to(unsigned int mode) {
  if (::chmod(held_file(m_fd).c_str(), mode) != 0) {
    throw std::system_error(errno, std::system_category(), "chmod(" + m_path + ")");
  }
}

// A file deleted meanwhile has no mode to restore.
void Tmp_mode_change::restore() noexcept {
  if (m_fd < 0) return;
  struct ::stat info {};
  if (m_owner == ::getpid() && ::fstat(m_fd, &info) == 0 && info.st_nlink > 0) {
    ::chmod(held_file(m_fd).c_str(), m_old_mode);
  }
  ::close(std::exchange(m_fd, -1));
}

namespace {
constexpr unsigned int file_type_mask = 0170000;
constexpr unsigned int directory_type = 0040000;
constexpr unsigned int read_only_directory = 0500;
constexpr unsigned int read_only_file = 0400;
constexpr unsigned int owner_and_group_read = 0440;

unsigned int read_only_mode(std::string const& path) {
  return (get_mode(path) & file_type_mask) == directory_type ? read_only_directory : read_only_file;
}
}  // namespace

Tmp_read_only::Tmp_read_only(std::string const& path) : Tmp_mode_change(path, read_only_mode(path)) {}

void Tmp_read_only::set_user_rx() { change_to(read_only_directory); }

Tmp_mode_change create_tmp_not_readable(std::string const& path) {
  return Tmp_mode_change(path, get_mode(path) & ~owner_and_group_read);
}

}  // namespace tovo::testutils
