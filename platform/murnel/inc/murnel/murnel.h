#pragma once
/// The DLT relay library: it takes an application's registrations and level queries and
/// carries its encoded DLT messages on. Every function may be called from any thread, at
/// the same time as the others, and none blocks.
///
/// This build sends each message as one datagram. init() reads where to, once:
/// - MURNEL_UNIX_ADDRESS, the path of a Unix datagram socket: every message arrives whole,
///   up to the 65535 bytes that a DLT message can hold;
/// - otherwise MURNEL_UDP_ADDRESS, "<IPv4 address>:<port>": a UDP datagram holds at most
///   65507 bytes, so a larger message cannot be sent;
/// - without either, messages are not sent at all.
/// A message that was to be sent and could not be (too large, or refused by the system) is
/// dropped and counted: the first drop and, at exit(), the count are written to standard
/// error, and dropped_messages() gives the count.

#include <cstddef>
#include <string>
#include <vector>

namespace murnel {

void set_app_identifier(std::string const& appId);
void init();
bool register_app(char const* appId, char const* description);
/// Keeps `level` for the context; later queries compare against it. False when there is
/// no memory for the context: it stays unknown, and the others keep their levels.
bool register_context(unsigned int contextId, char const* idText, char const* description, unsigned char level);
void unregister_context(unsigned int contextId);
/// True when the context is registered at `level` or above and `level` is not Off.
bool is_log_level_enabled(unsigned int contextId, unsigned char level);
/// Sends the first `length` bytes of `message`; true when the datagram was handed to the system.
bool log_encoded_message(std::vector<unsigned char> const& message, unsigned short const& length);
void disable_remote();
void unregister_app();
/// Ends the relay: later messages are not sent. Reports the messages dropped since init().
void exit();

/// The messages dropped since init(): to be sent, but too large for the datagram or refused.
std::size_t dropped_messages();

}  // namespace murnel
