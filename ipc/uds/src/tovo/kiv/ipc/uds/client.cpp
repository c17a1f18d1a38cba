/*
 * Makes a non-blocking socket in one call and, in a second, connects it and gives it to the
 * channel factory. The descriptor member carries the state between the two: -1 means that socket
 * must come next, anything else that connect may run. A successful connect sets it back to -1, so
 * one client can make several channels in turn.
 */
#include "tovo/kiv/ipc/uds/client.h"

#include <fcntl.h>

#include <cerrno>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/uds/unix_socket_address.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::ipc::uds {

namespace {
class Client_impl final : public detail::Client_base {
 public:
  explicit Client_impl(Channel_factory factory) noexcept : m_channel_factory{std::move(factory)} {}
  Client_impl(Client_impl const&) = delete;
  Client_impl& operator=(Client_impl const&) = delete;
  ~Client_impl() override {
    if (m_socket_id != -1) tovo::osal::posix::close(m_socket_id);
  }

  tovo::core::Result<void, Initiator_error> socket() override {
    using Made = tovo::core::Result<void, Initiator_error>;
    ORVA_EXPECTS(m_socket_id == -1);
    int const fd = tovo::core::detail::above_standard(tovo::osal::posix::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd < 0) {
      switch (errno) {
        case EACCES:
          return Made{Initiator_error::not_permitted};
        default:
          return Made{Initiator_error::out_of_resources};  // ENOMEM, ENFILE, EMFILE, ENOBUFS and the rest
      }
    }
    // Stored before fcntl can fail, so that the destructor closes the descriptor in that case too.
    m_socket_id = fd;
    if (tovo::osal::posix::fcntl(m_socket_id, F_SETFL, O_NONBLOCK) != 0) return Made{Initiator_error::out_of_resources};
    return {};
  }

  tovo::core::Result<Channel, Initiator_error> connect(Uri const& uri) override {
    using Made = tovo::core::Result<Channel, Initiator_error>;
    ORVA_EXPECTS(m_socket_id != -1);
    UnixSocketAddress address;
    if (!address.set_file_path(uri.remainder())) return Made{Initiator_error::invalid_address};
    // A failure here or in the address check keeps the descriptor, so connect can be called again
    // without another socket call.
    if (tovo::osal::posix::connect(m_socket_id, address.as_sockaddr(), UnixSocketAddress::length()) != 0) {
      switch (errno) {
        case EPERM:
        case EACCES:
          return Made{Initiator_error::not_permitted};
        default:
          return Made{Initiator_error::unavailable};  // ENOENT, EAGAIN, ECONNREFUSED and the rest
      }
    }
    // Ownership leaves the client before the factory runs. The factory closes the socket when it
    // fails, so keeping the number here would lead to a second close.
    auto channel = m_channel_factory(std::exchange(m_socket_id, -1), create_socket_event_handler);
    if (channel) return std::move(channel).Value();
    Connection_error const e = channel.Error();
    ORVA_EXPECTS(e == Connection_error::not_permitted);
    return Made{Initiator_error::out_of_resources};
  }

 private:
  int m_socket_id{-1};
  Channel_factory m_channel_factory;
};
}  // namespace

std::unique_ptr<detail::Client_base> create_client(Channel_factory factory) {
  return std::make_unique<Client_impl>(std::move(factory));
}

}  // namespace tovo::kiv::ipc::uds
