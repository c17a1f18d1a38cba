#pragma once
/// The error values of the IPC framework: plain 8-bit enumerations carried as the error of a
/// tovo::core::Result, the same in both flavours. Technologies raise acceptor, initiator and
/// connection errors; the runtime raises its own and converts the technologies' ones.

#include <cstdint>

namespace tovo::kiv::ipc {

enum class Runtime_error : std::uint8_t {
  no_technology = 0,               ///< no technology is registered under the URI's scheme
  already_registered = 1,          ///< a technology is already registered under that name
  not_registered = 2,              ///< no technology is registered under that name
  address_in_use = 3,              ///< from Acceptor_error::address_in_use
  out_of_resources = 4,            ///< from Acceptor_error::out_of_resources, Initiator_error::out_of_resources
  invalid_acceptor_address = 5,    ///< from Acceptor_error::invalid_address
  failed = 6,                      ///< every other technology error
  credentials_not_supported = 7,   ///< from Acceptor_error::credentials_not_supported
  size_not_supported = 8,          ///< from Acceptor_error::size_not_supported
  not_supported = 9,               ///< from Acceptor_error::not_supported, Initiator_error::not_supported
  invalid_initiator_address = 10,  ///< from Initiator_error::invalid_address
};

enum class Acceptor_error : std::uint8_t {
  failed = 0,  ///< a request was refused, the acceptor went away, or the system failed so
  address_in_use = 1,
  out_of_resources = 2,
  invalid_address = 3,
  not_permitted = 4,
  credentials_not_supported = 5,
  size_not_supported = 6,
  not_supported = 7,
  already_accepting = 8,
};

enum class Initiator_error : std::uint8_t {
  not_supported = 0,
  busy = 1,         ///< a connect of this initiator is in progress
  unavailable = 2,  ///< the initiator is going away (QNX) or nothing listens (Unix sockets)
  refused = 3,      ///< the server refused the request
  out_of_resources = 4,
  not_permitted = 5,
  invalid_address = 6,
};

enum class Connection_error : std::uint8_t {
  disconnected = 0,  ///< the peer is gone, or the direction was stopped
  send_failed = 2,
  receive_failed = 4,
  not_permitted = 5,
  invalid_address = 6,
  message_too_large = 8,  ///< longer than the receive asked for, or no memory for it
};

/// Total over all 256 values; exported by the runtime library.
Runtime_error convert_to_runtime_error(Acceptor_error error) noexcept;
Runtime_error convert_to_runtime_error(Initiator_error error) noexcept;

}  // namespace tovo::kiv::ipc
