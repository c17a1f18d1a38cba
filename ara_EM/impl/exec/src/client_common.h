#pragma once
// Helpers that the client classes share inside the library.

#include <algorithm>
#include <cctype>
#include <string>

#include "ara/exec/client_support.h"
#include "ara/exec/transport.h"

namespace ara::exec {

namespace detail {
/// A connected socket shared by a client and the tasks of its requests; it closes with its
/// last owner.
class Client_socket {
 public:
  explicit Client_socket(int fd) noexcept : m_fd{fd} {}
  ~Client_socket() { close_client_socket(m_fd); }
  Client_socket(Client_socket const&) = delete;
  Client_socket& operator=(Client_socket const&) = delete;
  int fd() const noexcept { return m_fd; }

 private:
  int m_fd;
};
}  // namespace detail

constexpr int kExchangeTimeoutMs = 10000;

/// False for a name that holds white space between other characters: the manager reads
/// text fields word by word, so such a name would become other fields.
inline bool is_one_word(std::string const& name) {
  auto const blank = [](unsigned char c) { return std::isspace(c) != 0; };
  auto const first = std::find_if_not(name.begin(), name.end(), blank);
  auto const last = std::find_if_not(name.rbegin(), name.rend(), blank).base();
  return first >= last || std::none_of(first, last, blank);
}

inline void log_error(std::string const& text) { get_client_logger().LogError() << text.c_str(); }
inline void log_warn(std::string const& text) { get_client_logger().LogWarn() << text.c_str(); }

/// Connects the client's socket, logging a failed system call with `prefix` before it
/// leaves. `check_old_dir` maps the deprecated socket-directory variable first.
int connect_logged(char const* socket_name, char const* prefix, bool check_old_dir = true);

}  // namespace ara::exec
