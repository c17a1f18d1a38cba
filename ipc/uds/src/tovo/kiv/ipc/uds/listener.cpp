#include "tovo/kiv/ipc/uds/listener.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "tovo/kiv/ipc/uds/unix_socket_address.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::ipc::uds {

Acceptor_error errno_to_error(int error) {
  switch (error) {
    case EADDRINUSE:
      return Acceptor_error::address_in_use;
    case ENOMEM:
    case ENFILE:
    case EMFILE:
    case ELOOP:
    case ENOBUFS:
      return Acceptor_error::out_of_resources;
    case ENAMETOOLONG:
      return Acceptor_error::invalid_address;
    case EPERM:
    case EAGAIN:
    case EACCES:
    case EFAULT:
    case EINVAL:
    case EROFS:
      return Acceptor_error::not_permitted;
    default:
      return Acceptor_error::failed;  // ENOENT, EIO, EBADF, ENOTDIR, ECONNABORTED and the rest
  }
}

Acceptor_error errno_to_error() { return errno_to_error(errno); }

namespace {
using Stop_function = common::Move_only_function<void()>;

class Listener_impl final : public detail::Listener_base {
 public:
  Listener_impl(Channel_factory channel_factory, Factory handler_factory) noexcept
      : m_channel_factory{std::move(channel_factory)}, m_handler_factory{std::move(handler_factory)} {}
  Listener_impl(Listener_impl const&) = delete;
  Listener_impl& operator=(Listener_impl const&) = delete;
  ~Listener_impl() override {
    m_ptr.reset();
    if (m_server_socket.m_fd != -1) tovo::osal::posix::close(m_server_socket.m_fd);
    if (m_server_socket.bound()) tovo::osal::posix::unlink(m_server_socket.m_path.c_str());
  }

  tovo::core::Result<Stop_function, Acceptor_error> socket(
      Uri const& uri, std::size_t backlog, ara::core::Optional<common::POSIX_credentials> credentials) override {
    using Made = tovo::core::Result<Stop_function, Acceptor_error>;
    ORVA_EXPECTS(!m_server_socket.bound());
    UnixSocketAddress address;
    if (!address.set_file_path(uri.remainder())) return Made{Acceptor_error::invalid_address};
    auto pair = m_handler_factory();
    if (!pair) return Made{errno_to_error(pair.Error())};
    m_ptr.emplace(std::move(pair.Value().first));
    Socket_event_handler stop{std::move(pair.Value().second)};

    int const fd = tovo::osal::posix::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return Made{errno_to_error()};
    std::string path;
    auto const fail = [&fd, &path] {
      Acceptor_error const error = errno_to_error();
      tovo::osal::posix::close(fd);
      if (!path.empty()) tovo::osal::posix::unlink(path.c_str());
      return Made{error};
    };
    if (credentials && tovo::osal::posix::fchmod(fd, 0600) != 0) return fail();
    if (tovo::osal::posix::bind(fd, address.as_sockaddr(), UnixSocketAddress::length()) != 0) return fail();
    path = address.get_sun_path();
    if (credentials) {
      if (tovo::osal::posix::chown(path.c_str(), credentials->user_id, credentials->group_id) != 0) return fail();
      if (tovo::osal::posix::chmod(path.c_str(), 0660) != 0) return fail();
    }
    int const limited = backlog > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(backlog);
    if (tovo::osal::posix::listen(fd, limited) != 0) return fail();
    m_server_socket = Server_socket{fd, std::move(path)};
    return Stop_function{[stop = std::move(stop)]() mutable { stop.stop_check_socket_event(); }};
  }

  tovo::core::Result<Channel, Acceptor_error> accept() override {
    using Made = tovo::core::Result<Channel, Acceptor_error>;
    ORVA_EXPECTS(m_server_socket.bound() && m_server_socket.m_fd != -1 && m_ptr);
    int const fd = m_server_socket.m_fd;
    if (tovo::osal::posix::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) return Made{errno_to_error()};
    int accepted = -1;
    for (;;) {
      if (!m_ptr->check_socket_event(fd, Socket_event_handler::Event_flags::readable)) {
        return Made{Acceptor_error::failed};
      }
      accepted = tovo::osal::posix::accept(fd, nullptr, nullptr);
      if (accepted >= 0) break;
      if (errno != EAGAIN) return Made{errno_to_error()};
    }
    if (tovo::osal::posix::fcntl(accepted, F_SETFL, O_NONBLOCK) != 0) {
      Acceptor_error const error = errno_to_error();
      tovo::osal::posix::close(accepted);
      return Made{error};
    }
    auto channel = m_channel_factory(accepted, m_handler_factory);
    if (channel) return std::move(channel).Value();
    ORVA_EXPECTS(channel.Error() == Connection_error::not_permitted);
    return Made{Acceptor_error::out_of_resources};
  }

 private:
  // The listening socket and the path it is bound to.
  struct Server_socket {
    int m_fd{-1};
    std::string m_path;  ///< empty while not bound
    bool bound() const noexcept { return !m_path.empty(); }
  };

  Channel_factory m_channel_factory;
  Factory m_handler_factory;
  Server_socket m_server_socket;
  std::optional<Socket_event_handler> m_ptr;
};
}  // namespace

std::unique_ptr<detail::Listener_base> create_listener(Channel_factory channel_factory, Factory handler_factory) {
  return std::make_unique<Listener_impl>(std::move(channel_factory), std::move(handler_factory));
}

}  // namespace tovo::kiv::ipc::uds
