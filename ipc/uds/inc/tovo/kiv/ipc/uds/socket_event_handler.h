#pragma once
/// Cancellable waits on a socket. A handler pair shares one pipe: the read end waits for
/// the socket together with the pipe, the write end stops every present and future wait of
/// the read end, by writing to the pipe or by being destroyed. Stopping never blocks and
/// never raises a signal, also when the read end is already gone, and leaves the caller's
/// signal mask and dispositions as they were. Any thread may stop while another waits. A
/// signal that the waiting thread takes does not end its wait.

#include <memory>
#include <utility>

#include "tovo/core/expects.h"
#include "tovo/core/result.h"

namespace tovo::kiv::ipc::uds {

namespace detail {
class Socket_event_handler_base {
 public:
  enum class Event_flags : int { readable = 0, writable = 1 };

  virtual ~Socket_event_handler_base() = default;
  /// True when the socket is ready (or in error); false once stopped or when poll failed
  /// (not for a signal, after which it waits on).
  virtual bool check_socket_event(int socket, Event_flags flags) = 0;
  virtual void stop_check_socket_event() = 0;
};
}  // namespace detail

class Socket_event_handler {
 public:
  using Event_flags = detail::Socket_event_handler_base::Event_flags;

  explicit Socket_event_handler(std::unique_ptr<detail::Socket_event_handler_base> impl) noexcept
      : m_ptr{std::move(impl)} {}

  bool check_socket_event(int socket, Event_flags flags) {
    ORVA_EXPECTS(m_ptr);
    return m_ptr->check_socket_event(socket, flags);
  }
  void stop_check_socket_event() {
    ORVA_EXPECTS(m_ptr);
    m_ptr->stop_check_socket_event();
  }

 private:
  std::unique_ptr<detail::Socket_event_handler_base> m_ptr;
};

using Socket_event_handler_pair = std::pair<Socket_event_handler, Socket_event_handler>;

/// A waiting read end and its stopping write end, or the error number of the failed call.
tovo::core::Result<Socket_event_handler_pair, int> create_socket_event_handler();

}  // namespace tovo::kiv::ipc::uds
