/*
 * Sends and receives over one connected stream socket, where each direction first waits on its own
 * pipe-backed handler so that another thread can end that wait. create_channel makes one handler
 * pair per direction and hands both, with the socket, to a Channel_impl that owns them. A transfer
 * is tried only after its wait reports the socket ready, and a stopped wait becomes disconnected.
 * Reading the peer's identity asks the kernel and involves no wait.
 */
#include "tovo/kiv/ipc/uds/channel.h"

#include <cerrno>

#include "tovo/kiv/ipc/uds/unix_socket_address.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::ipc::uds {

namespace {
using Event = Socket_event_handler::Event_flags;

class Channel_impl final : public detail::Channel_base {
 public:
  // In each pair the first handler is the waiting read end and the second the stopping write end.
  // Swapping them would break the preconditions that the pipe ends check on use.
  Channel_impl(int socket, Socket_event_handler_pair receive, Socket_event_handler_pair send) noexcept
      : m_socket{socket},
        m_receive_wait{std::move(receive.first)},
        m_receive_stop{std::move(receive.second)},
        m_send_wait{std::move(send.first)},
        m_send_stop{std::move(send.second)} {}
  Channel_impl(Channel_impl const&) = delete;
  Channel_impl& operator=(Channel_impl const&) = delete;
  ~Channel_impl() override {
    ORVA_EXPECTS(m_socket >= 0);
    tovo::osal::posix::close(std::exchange(m_socket, -1));
  }

  tovo::core::Result<std::size_t, Connection_error> send(Bytes data) override {
    using Sent = tovo::core::Result<std::size_t, Connection_error>;
    ORVA_EXPECTS(data.size() >= 0);
    if (!m_send_wait.check_socket_event(m_socket, Event::writable)) return Sent{Connection_error::disconnected};
    // MSG_NOSIGNAL turns a closed peer into EPIPE; without it the kernel would raise SIGPIPE,
    // which ends the process by default.
    long const sent =
        tovo::osal::posix::send(m_socket, data.data(), static_cast<unsigned long>(data.size()), MSG_NOSIGNAL);
    if (sent >= 0) return static_cast<std::size_t>(sent);
    switch (errno) {
      case EAGAIN:
        // The socket had no room after all. Zero bytes taken is a success, so the caller can offer
        // the same data again.
        return std::size_t{0};
      case EACCES:
        return Sent{Connection_error::not_permitted};
      default:
        return Sent{Connection_error::disconnected};  // EPIPE, ECONNRESET, and memory pressure
    }
  }

  void stop_send() override { m_send_stop.stop_check_socket_event(); }

  tovo::core::Result<std::vector<std::uint8_t>, Connection_error> receive(std::size_t max_size) override {
    using Received = tovo::core::Result<std::vector<std::uint8_t>, Connection_error>;
    if (!m_receive_wait.check_socket_event(m_socket, Event::readable)) return Received{Connection_error::disconnected};
    std::vector<std::uint8_t> bytes(max_size, 0);
    long const got = tovo::osal::posix::recv(m_socket, bytes.data(), bytes.size(), 0);
    if (got > 0) {
      // The buffer starts at full size for recv to write into and is then cut: with max_size 1024
      // and 10 bytes waiting, the result holds 10.
      bytes.resize(static_cast<std::size_t>(got));
      return bytes;
    }
    return Received{got == 0 ? Connection_error::disconnected : Connection_error::receive_failed};
  }

  void stop_receive() override { m_receive_stop.stop_check_socket_event(); }

  // The kernel's record of the peer, taken when the connection was made: a path can be
  // replaced by anything after that.
  tovo::core::Result<common::POSIX_credentials, Connection_error> get_peer_credentials() override {
    using Credentials = tovo::core::Result<common::POSIX_credentials, Connection_error>;
    UnixSocketAddress peer;
    // In and out: it goes in as the room available and comes back as the address's real size, so a
    // larger value means a truncated address.
    unsigned int length = UnixSocketAddress::length();
    if (tovo::osal::posix::getpeername(m_socket, peer.as_sockaddr(), &length) != 0) {
      return Credentials{Connection_error::disconnected};
    }
    if (length > UnixSocketAddress::length()) return Credentials{Connection_error::invalid_address};
    if (peer.get_sun_path().empty()) return Credentials{Connection_error::disconnected};  // a peer of no path
    ucred kernel{};
    socklen_t size = sizeof kernel;
    if (::getsockopt(m_socket, SOL_SOCKET, SO_PEERCRED, &kernel, &size) != 0) {
      return Credentials{Connection_error::disconnected};
    }
    return common::POSIX_credentials{kernel.uid, kernel.gid};
  }

 private:
  int m_socket;
  Socket_event_handler m_receive_wait;
  Socket_event_handler m_receive_stop;
  Socket_event_handler m_send_wait;
  Socket_event_handler m_send_stop;
};
}  // namespace

tovo::core::Result<Channel, Connection_error> create_channel(int socket_id, Factory const& factory) {
  using Made = tovo::core::Result<Channel, Connection_error>;
  ORVA_EXPECTS(socket_id >= 0);
  // The socket belongs to this function from the call on, so each failure path must close it.
  auto failed = [socket_id](int error) {
    tovo::osal::posix::close(socket_id);
    ORVA_EXPECTS(error == ENFILE || error == EMFILE);
    return Made{Connection_error::not_permitted};
  };
  auto receive = factory();
  if (!receive) return failed(receive.Error());
  auto send = factory();
  // The receive pair made above closes its own pipe ends when this returns.
  if (!send) return failed(send.Error());
  return Channel{std::make_unique<Channel_impl>(socket_id, std::move(receive).Value(), std::move(send).Value())};
}

}  // namespace tovo::kiv::ipc::uds
