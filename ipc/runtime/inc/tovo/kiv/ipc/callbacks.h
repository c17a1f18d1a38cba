#pragma once
/// The records of callbacks handed to `accept` and `connect`, and the values they carry.
/// Every callback runs as a job posted to the application's executor.

#include <cstdint>
#include <functional>

#include "tovo/core/result.h"
#include "tovo/kiv/ipc/common/posix_credentials.h"
#include "tovo/kiv/ipc/error.h"

namespace tovo::kiv::ipc {

class Connection;

/// The answer of the approval callback: 0 refuses, any other value accepts.
enum class Connection_request_action : std::uint8_t { refuse = 0, accept = 1 };

enum class Connection_status : std::uint8_t { connected = 0, disconnected = 1 };

using Send_status_callback = std::function<void(tovo::core::Result<std::size_t, Connection_error>)>;
using Status_change_callback = std::function<void(Connection_status previous, Connection_status current)>;

struct Acceptor_Callbacks {
  /// Once per connection request, with the client's credentials, or with
  /// Acceptor_error::failed when the acceptor is being destroyed (the answer is then ignored).
  std::function<Connection_request_action(tovo::core::Result<common::POSIX_credentials, Acceptor_error>)>
      on_connection_request;
  /// Once per accepted connection (a value) and once per failure or refusal (an error).
  std::function<void(tovo::core::Result<Connection, Acceptor_error>)> on_accepted;
  /// Copied into every connection the acceptor makes.
  Status_change_callback on_status_change;
};

struct Initiator_callbacks {
  /// Once per `connect`, with the new connection or the failure.
  std::function<void(tovo::core::Result<Connection, Initiator_error>)> on_connection_established;
  /// Handed to the connection.
  Status_change_callback on_status_change;
};

}  // namespace tovo::kiv::ipc
