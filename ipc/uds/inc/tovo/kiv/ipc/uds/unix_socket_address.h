#pragma once
/// A Unix-domain socket address: the family AF_UNIX and a path of at most 107 bytes,
/// always NUL-terminated. It is handed to the system with the full structure length.

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

namespace tovo::kiv::ipc::uds {

class UnixSocketAddress {
 public:
  static constexpr std::size_t max_path_length = sizeof(sockaddr_un::sun_path) - 1;

  UnixSocketAddress() noexcept;
  /// False, leaving the address as it was, for a path longer than 107 bytes.
  bool set_sun_path(std::string const& path);
  /// As set_sun_path, and false as well for a path that names no socket file: an empty one,
  /// or one holding a NUL byte, which would make the address abstract or cut it short.
  bool set_file_path(std::string const& path);
  std::string get_sun_path() const;
  sockaddr* as_sockaddr() noexcept;
  sockaddr const* as_sockaddr() const noexcept;
  static constexpr unsigned int length() noexcept { return sizeof(sockaddr_un); }

 private:
  sockaddr_un m_address;
};

}  // namespace tovo::kiv::ipc::uds
