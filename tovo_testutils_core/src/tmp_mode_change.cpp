#include "tovo/testutils/tmp_mode_change.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

Tmp_mode_change::Tmp_mode_change(std::string path, unsigned int mode) : m_path(std::move(path)), m_owner(::getpid()) {
  m_old_mode = get_mode(m_path);
  chmod_(m_path, mode);
}

Tmp_mode_change::Tmp_mode_change(Tmp_mode_change&& other) noexcept
    : m_path(std::exchange(other.m_path, {})), m_old_mode(other.m_old_mode), m_owner(other.m_owner) {}

Tmp_mode_change& Tmp_mode_change::operator=(Tmp_mode_change&& other) noexcept {
  if (this != &other) {
    restore();
    m_path = std::exchange(other.m_path, {});
    m_old_mode = other.m_old_mode;
    m_owner = other.m_owner;
  }
  return *this;
}

Tmp_mode_change::~Tmp_mode_change() { restore(); }

std::string const& Tmp_mode_change::get_path() const { return m_path; }

void Tmp_mode_change::restore() noexcept {
  if (!m_path.empty() && m_owner == ::getpid() && file_exists(m_path)) ::chmod(m_path.c_str(), m_old_mode);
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

void Tmp_read_only::set_user_rx() { chmod_(get_path(), read_only_directory); }

Tmp_mode_change create_tmp_not_readable(std::string const& path) {
  return Tmp_mode_change(path, get_mode(path) & ~owner_and_group_read);
}

}  // namespace tovo::testutils
