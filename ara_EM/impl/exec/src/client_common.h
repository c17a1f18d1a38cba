#pragma once
// Helpers that the client classes share inside the library.

#include <algorithm>
#include <cctype>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "ara/exec/client_support.h"
#include "ara/exec/transport.h"

namespace ara::exec {

namespace detail {
/// A client's connection to the execution manager, shared by the client and the tasks of
/// its requests, and closed with its last owner. Its exchanges run one at a time, whichever
/// thread starts them. An exchange that loses the pairing of requests and replies (a time-out,
/// a cut request, a reply that answers nothing) shuts the connection down at once. A
/// reconnecting one then connects again at the next exchange and first sends the greeting
/// that a new connection owes; on any other every later call fails. A reconnecting one also
/// sends a request again, once, on a new connection when the manager had closed the old one
/// before it could take the request (after a restart, or a close between two requests).
/// Reconnecting gives up the dead descriptor first, so it needs no descriptor more than the
/// connection had.
class Client_connection {
 public:
  enum class After_loss : bool { fail, reconnect };

  /// Connects to `socket_name` and sends `greeting` (none when empty). Throws the
  /// transport's exceptions; nothing leaks.
  Client_connection(std::string socket_name, std::string greeting, After_loss after_loss);
  /// A connection that could not be made: each exchange runs on descriptor -1 and fails in
  /// the transport.
  Client_connection() noexcept = default;
  ~Client_connection();
  Client_connection(Client_connection const&) = delete;
  Client_connection& operator=(Client_connection const&) = delete;

  /// Sends `greeting` now, and first on every new connection from now on.
  void greet(std::string greeting);

  /// The descriptor, and what is kept of its input, for clients whose calls do not overlap
  /// and which do not reconnect (a reconnection may change the number).
  int fd() const noexcept { return m_fd; }
  Connection_state& input() noexcept { return m_state; }

  /// Runs `exchange(fd, state)` alone on the connection; see the class comment.
  template <class Exchange>
  auto exchange(Exchange&& exchange) -> decltype(exchange(0, std::declval<Connection_state&>())) {
    std::lock_guard<std::mutex> lock{m_mutex};
    if (m_state.lost) reconnect();
    struct Ends_if_lost {
      Client_connection& connection;
      ~Ends_if_lost() {
        if (connection.m_state.lost) connection.end_lost();
      }
    } const ends_if_lost{*this};  // also after a success that lost the pairing (a closed peer)
    try {
      return exchange(m_fd, m_state);
    } catch (...) {
      if (!m_state.undelivered || m_after_loss == After_loss::fail || m_socket_name.empty()) throw;
    }
    reconnect();
    return std::forward<Exchange>(exchange)(m_fd, m_state);
  }

 private:
  /// A new connection that has had its greeting.
  int open() const;
  void reconnect();
  void end_lost() noexcept;

  std::mutex m_mutex;
  std::string m_socket_name;
  std::string m_greeting;
  After_loss m_after_loss{After_loss::fail};
  int m_fd{-1};
  Connection_state m_state;
};

using Connection_ptr = std::shared_ptr<Client_connection>;

/// Sends `message` on `connection`; a cut send loses the connection, since the rest of the
/// message would reach the manager glued to the next one.
void send_on(Client_connection& connection, std::string const& message);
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
detail::Connection_ptr connect_logged(char const* socket_name, char const* prefix,
                                      detail::Client_connection::After_loss after_loss, bool check_old_dir = true);

}  // namespace ara::exec
