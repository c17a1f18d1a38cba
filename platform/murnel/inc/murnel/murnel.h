#pragma once
/// The DLT relay library: it takes an application's registrations and level queries and
/// carries its encoded DLT messages on. Every function may be called from any thread, at
/// the same time as the others, and none blocks.
///
/// This build sends each message as one UDP datagram to the address that the variable
/// MURNEL_UDP_ADDRESS gives as "<IPv4 address>:<port>", read once by init(); without the
/// variable, messages are dropped.

#include <string>
#include <vector>

namespace murnel {

void set_app_identifier(std::string const& appId);
void init();
bool register_app(char const* appId, char const* description);
/// Keeps `level` for the context; later queries compare against it.
bool register_context(unsigned int contextId, char const* idText, char const* description, unsigned char level);
void unregister_context(unsigned int contextId);
/// True when the context is registered at `level` or above and `level` is not Off.
bool is_log_level_enabled(unsigned int contextId, unsigned char level);
/// Sends the first `length` bytes of `message`; true when the datagram was handed to the system.
bool log_encoded_message(std::vector<unsigned char> const& message, unsigned short const& length);
void disable_remote();
void unregister_app();
/// Ends the relay: later messages are dropped.
void exit();

}  // namespace murnel
