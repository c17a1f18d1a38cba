/*
 * Places a listening socket at a file path and turns each accepted connection into a channel. A
 * successful socket call records the descriptor, the path and the placed file together, and accept
 * requires that record. The waiting end of a pipe stays in the listener while the stopping end
 * moves into the function returned to the caller, so the two can be destroyed in either order.
 * Error numbers from the system calls pass through one mapping.
 */
#include "tovo/kiv/ipc/uds/listener.h"

#include <fcntl.h>

#include <cerrno>
#include <climits>
#include <optional>
#include <string>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/kiv/ipc/common/socket_file.h"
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

// Reads errno at the call, so it must run before any cleanup that could overwrite it.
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
    // Removed while it still listens, and only if it is still this listener's file.
    if (m_server_socket.bound())
      common::socket_file::remove_if_placed(m_server_socket.m_path, m_server_socket.m_placed);
    if (m_server_socket.m_fd != -1) tovo::osal::posix::close(m_server_socket.m_fd);
  }

  tovo::core::Result<Stop_function, Acceptor_error> socket(
      Uri const& uri, std::size_t backlog, ara::core::Optional<common::POSIX_credentials> credentials) override {
    using Made = tovo::core::Result<Stop_function, Acceptor_error>;
    ORVA_EXPECTS(!m_server_socket.bound());
    UnixSocketAddress address;
    if (!address.set_file_path(uri.remainder())) return Made{Acceptor_error::invalid_address};
    auto pair = m_handler_factory();
    if (!pair) return Made{errno_to_error(pair.Error())};
    // Emplacing replaces a handler left by an earlier failed call, so socket can be tried again
    // while the listener is unbound.
    m_ptr.emplace(std::move(pair.Value().first));
    Socket_event_handler stop{std::move(pair.Value().second)};

    int const fd = tovo::core::detail::above_standard(tovo::osal::posix::socket(AF_UNIX, SOCK_STREAM, 0));
    if (fd < 0) return Made{errno_to_error()};
    auto const fail = [fd](int number) {
      tovo::osal::posix::close(fd);
      return Made{errno_to_error(number)};
    };
    // On Linux the file that bind creates takes its mode from the socket's own, less the umask.
    // Narrowing it to 0600 first keeps others out until the owner and 0660 are set.
    if (credentials && tovo::osal::posix::fchmod(fd, 0600) != 0) return fail(errno);
    // The file takes its owner, its mode and its name with no window between them, and no
    // link or stranger's file at the name is ever acted on.
    common::socket_file::Setup setup;
    if (credentials) {
      setup.owner = common::socket_file::Owner{credentials->user_id, credentials->group_id};
      setup.mode = 0660;
    }
    // Clamped before the cast: a backlog of 2^40 has 32 zero low bits and would become 0 as an
    // int, but is passed on as INT_MAX.
    setup.backlog = backlog > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(backlog);
    setup.listen = &tovo::osal::posix::listen;
    common::socket_file::Placed placed;
    if (int const error = common::socket_file::place(fd, address.get_sun_path(), setup, placed)) return fail(error);
    // Recorded only after place succeeded, so a failed call leaves bound() false and the
    // destructor has no file to remove or descriptor to close.
    m_server_socket = Server_socket{fd, address.get_sun_path(), placed};
    // The function owns the write end, so destroying it closes the pipe, which ends the wait just
    // as calling it does.
    return Stop_function{[stop = std::move(stop)]() mutable { stop.stop_check_socket_event(); }};
  }

  tovo::core::Result<Channel, Acceptor_error> accept() override {
    using Made = tovo::core::Result<Channel, Acceptor_error>;
    ORVA_EXPECTS(m_server_socket.bound() && m_server_socket.m_fd != -1 && m_ptr);
    int const fd = m_server_socket.m_fd;
    // A connection can vanish between the wait and the accept. On a blocking socket accept would
    // then hang where the stop function cannot reach it.
    if (tovo::osal::posix::fcntl(fd, F_SETFL, O_NONBLOCK) != 0) return Made{errno_to_error()};
    int accepted = -1;
    for (;;) {
      if (!m_ptr->check_socket_event(fd, Socket_event_handler::Event_flags::readable)) {
        return Made{Acceptor_error::failed};
      }
      accepted = tovo::core::detail::above_standard(tovo::osal::posix::accept(fd, nullptr, nullptr));
      if (accepted >= 0) break;
      // EAGAIN means that the pending connection is gone, so the loop waits for the next one;
      // another error number ends the call.
      if (errno != EAGAIN) return Made{errno_to_error()};
    }
    // On Linux an accepted socket does not inherit O_NONBLOCK from the listening one, so it is set
    // again here.
    if (tovo::osal::posix::fcntl(accepted, F_SETFL, O_NONBLOCK) != 0) {
      // Read before close, which may change errno.
      Acceptor_error const error = errno_to_error();
      tovo::osal::posix::close(accepted);
      return Made{error};
    }
    // The factory takes over the accepted descriptor, on failure too, so it is not closed here.
    // The handler factory goes along to make the channel's own pipes.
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
    common::socket_file::Placed m_placed;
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
