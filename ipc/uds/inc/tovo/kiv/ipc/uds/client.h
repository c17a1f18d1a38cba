#pragma once
/// Connects a non-blocking stream socket to the path in a URI's remainder and makes it a
/// channel. Used by one thread at a time; after a channel was made, `socket` may be called
/// again for the next connection. A remainder that names no socket file (empty, holding a
/// NUL byte, or longer than 107 bytes) gives Initiator_error::invalid_address.

#include <memory>

#include "tovo/kiv/ipc/common/uri.h"
#include "tovo/kiv/ipc/uds/channel.h"

namespace tovo::kiv::ipc::uds {

using Uri = common::Uri;

namespace detail {
class Client_base {
 public:
  virtual ~Client_base() = default;
  virtual tovo::core::Result<void, Initiator_error> socket() = 0;
  virtual tovo::core::Result<Channel, Initiator_error> connect(Uri const& uri) = 0;
};
}  // namespace detail

std::unique_ptr<detail::Client_base> create_client(Channel_factory factory);

}  // namespace tovo::kiv::ipc::uds
