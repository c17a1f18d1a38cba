#pragma once
/// Binds a socket file at the path in a URI's remainder, listens, and accepts connections
/// one at a time, each becoming a channel. With credentials, the file is handed to that
/// user and group with mode 0660 (it never exists with wider access). The stop function
/// that `socket` returns ends a waiting `accept`, and every later one, when invoked or
/// destroyed, from any thread, also after the listener is gone; a signal does not end it. The socket file is
/// removed when the listener is destroyed; a failed `socket` leaves none behind. A remainder
/// that names no socket file (empty, holding a NUL byte, or longer than 107 bytes) gives
/// Acceptor_error::invalid_address, and the listener stays unbound.

#include <cstddef>
#include <memory>

#include "ara/core/optional.h"
#include "tovo/kiv/ipc/common/move_only_function.h"
#include "tovo/kiv/ipc/common/uri.h"
#include "tovo/kiv/ipc/uds/channel.h"

namespace tovo::kiv::ipc::uds {

using Uri = common::Uri;

namespace detail {
class Listener_base {
 public:
  virtual ~Listener_base() = default;
  virtual tovo::core::Result<common::Move_only_function<void()>, Acceptor_error> socket(
      Uri const& uri, std::size_t backlog, ara::core::Optional<common::POSIX_credentials> credentials) = 0;
  virtual tovo::core::Result<Channel, Acceptor_error> accept() = 0;
};
}  // namespace detail

std::unique_ptr<detail::Listener_base> create_listener(Channel_factory channel_factory, Factory handler_factory);

/// The listener's reading of an error number (the current errno when none is given).
Acceptor_error errno_to_error(int error);
Acceptor_error errno_to_error();

}  // namespace tovo::kiv::ipc::uds
