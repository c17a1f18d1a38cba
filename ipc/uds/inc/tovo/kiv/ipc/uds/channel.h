#pragma once
/// A stream channel over a connected, non-blocking AF_UNIX socket: send a byte span,
/// receive up to a number of bytes, learn the peer's identity, and stop a blocked send or
/// receive from another thread. One thread may send while another receives; any thread may
/// stop either direction, which then fails with Connection_error::disconnected for good. A
/// signal does not end a waiting send or receive; stopping does.
/// Do not destroy a channel while another thread is inside one of its operations.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tovo/core/result.h"
#include "tovo/core/span.h"
#include "tovo/kiv/ipc/common/posix_credentials.h"
#include "tovo/kiv/ipc/error.h"
#include "tovo/kiv/ipc/uds/socket_event_handler.h"

namespace tovo::kiv::ipc::uds {

using Bytes = tovo::core::Span<unsigned char, tovo::core::span_extent::r19_03>;

namespace detail {
class Channel_base {
 public:
  virtual ~Channel_base() = default;
  /// The bytes sent, perhaps fewer than offered (0 when the socket took none).
  virtual tovo::core::Result<std::size_t, Connection_error> send(Bytes data) = 0;
  virtual void stop_send() = 0;
  /// What arrived, at most `max_size` bytes; disconnected when the peer closed.
  virtual tovo::core::Result<std::vector<std::uint8_t>, Connection_error> receive(std::size_t max_size) = 0;
  virtual void stop_receive() = 0;
  /// The peer process's user and group as the kernel recorded them at the connect (on the
  /// connecting side, the listener's), whatever became of the socket files since.
  /// Disconnected when the peer bound no path (a client seen from the listener's side).
  virtual tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() = 0;
};
}  // namespace detail

class Channel {
 public:
  explicit Channel(std::unique_ptr<detail::Channel_base> impl) noexcept : m_ptr{std::move(impl)} {}

  tovo::core::Result<std::size_t, Connection_error> send(Bytes data) { return impl().send(data); }
  void stop_send() { impl().stop_send(); }
  tovo::core::Result<std::vector<std::uint8_t>, Connection_error> receive(std::size_t max_size) {
    return impl().receive(max_size);
  }
  void stop_receive() { impl().stop_receive(); }
  tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() {
    return impl().get_peer_credentials();
  }

 private:
  detail::Channel_base& impl() const {
    ORVA_EXPECTS(m_ptr);
    return *m_ptr;
  }
  std::unique_ptr<detail::Channel_base> m_ptr;
};

using Factory = std::function<tovo::core::Result<Socket_event_handler_pair, int>()>;
using Channel_factory = std::function<tovo::core::Result<Channel, Connection_error>(int socket, Factory)>;

/// Takes the socket over (it is closed on failure too). Connection_error::not_permitted
/// when the process is out of descriptors.
tovo::core::Result<Channel, Connection_error> create_channel(int socket_id, Factory const& factory);

}  // namespace tovo::kiv::ipc::uds
