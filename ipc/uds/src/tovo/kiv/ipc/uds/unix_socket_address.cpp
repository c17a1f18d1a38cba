/*
 * Keeps a Unix socket path inside the system's address structure and lends that structure to
 * socket calls, which may read it or fill it in.
 */
#include "tovo/kiv/ipc/uds/unix_socket_address.h"

#include <cstring>

namespace tovo::kiv::ipc::uds {

UnixSocketAddress::UnixSocketAddress() noexcept : m_address{} { m_address.sun_family = AF_UNIX; }

bool UnixSocketAddress::set_sun_path(std::string const& path) {
  if (path.size() > max_path_length) return false;
  // The whole field is cleared first, so a shorter path never keeps an older one's tail.
  std::memset(m_address.sun_path, 0, sizeof m_address.sun_path);
  // At most 107 of the 108 bytes are written, so the last one stays zero and ends the string.
  std::memcpy(m_address.sun_path, path.data(), path.size());
  return true;
}

bool UnixSocketAddress::set_file_path(std::string const& path) {
  if (path.empty() || path.find('\0') != std::string::npos) return false;
  return set_sun_path(path);
}

std::string UnixSocketAddress::get_sun_path() const {
  // The bounded length matters after the kernel filled the structure, since a path may then take
  // up the whole field without a NUL.
  return std::string{m_address.sun_path, strnlen(m_address.sun_path, sizeof m_address.sun_path)};
}

sockaddr* UnixSocketAddress::as_sockaddr() noexcept { return reinterpret_cast<sockaddr*>(&m_address); }
sockaddr const* UnixSocketAddress::as_sockaddr() const noexcept {
  return reinterpret_cast<sockaddr const*>(&m_address);
}

}  // namespace tovo::kiv::ipc::uds
