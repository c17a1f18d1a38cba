#pragma once
/// The request/reply exchanges with the execution manager. Each sends one request on a
/// connected socket, waits up to `timeout_ms` for the answer and classifies the replies by
/// their identifier: error replies become the exceptions of em_errors.h, a data reply is
/// decoded into its record. They take no lock: the callers serialise the exchanges on one
/// socket, whose replies would otherwise mix.

#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "ara/exec/em_errors.h"
#include "ara/exec/io/io_wrapper_interface.h"
#include "ara/exec/message_codec.h"
#include "ara/exec/message_id.h"
#include "ara/exec/transport.h"

namespace ara::exec {

namespace exchange_detail {
/// Throws the exception for error replies 0, 2, 5, 6 and 10; returns for any other id.
void throw_if_error_reply(std::string const& message, std::uint32_t id);
/// Throws the exception for error replies 0, 2 and 6 only; returns for any other id.
void throw_if_response_error(std::string const& message, std::uint32_t id);
[[noreturn]] void throw_unexpected(char const* exchange, std::uint32_t id);
[[noreturn]] void throw_closed(char const* exchange);
[[noreturn]] void throw_no_message(char const* exchange);

/// Throws the outcome of a read that held no message: a closed connection or NUL bytes only.
[[noreturn]] inline void throw_nothing_read(char const* exchange, Read_result const& replies) {
  if (replies.closed) throw_closed(exchange);
  throw_no_message(exchange);
}

/// Whether `e` is one of the execution manager's error replies, which answer the request
/// and so keep the pairing of requests and replies.
bool is_error_reply(std::exception_ptr const& e) noexcept;

/// Runs `classify` on the replies; a reply that it cannot take (an unexpected id, a text
/// that does not read) loses the connection, as a time-out does: it may answer another
/// request. An error reply does not.
template <class Classify>
auto settle(Connection_state& state, Classify&& classify) -> decltype(classify()) {
  try {
    return std::forward<Classify>(classify)();
  } catch (...) {
    if (!is_error_reply(std::current_exception())) state.lost = true;
    throw;
  }
}

/// Runs `exchange` with a state of its own on a socket whose owner keeps none: a lost
/// connection is shut down, so that it fails every later request.
template <class Exchange>
auto on_bare_socket(int fd, Exchange&& exchange) -> decltype(exchange(std::declval<Connection_state&>())) {
  Connection_state state;
  try {
    return std::forward<Exchange>(exchange)(state);
  } catch (...) {
    shut_down_if_lost(fd, state);
    throw;
  }
}
}  // namespace exchange_detail

/// For requests that are only acknowledged: returns 100 (done) or 20 (in progress), the id
/// of the last of a batch of such replies. A closed connection without an answer throws
/// Execution_manager_closed_error; a reply of NUL bytes only, Execution_manager_internal_error.
/// `state` is the connection's (transport.h): after a failure it may be lost.
template <class Request>
MessageId message_send_receive_ack(int fd, Request const& request, int timeout_ms,
                                   std::unique_ptr<io::Io_wrapper_interface> send_io,
                                   std::unique_ptr<io::Io_wrapper_interface> read_io, Connection_state& state) {
  Read_result replies =
      exchange_messages(fd, serialize(request), timeout_ms, std::move(send_io), std::move(read_io), state);
  return exchange_detail::settle(state, [&replies] {
    if (replies.messages.empty()) exchange_detail::throw_nothing_read("message_send_receive_ack", replies);
    std::uint32_t last = 0;
    for (std::string const& message : replies.messages) {
      last = peek_message_id(message);
      if (last == to_number(MessageId::kAcknowledged) || last == to_number(MessageId::kInProgress)) continue;
      exchange_detail::throw_if_error_reply(message, last);
      exchange_detail::throw_unexpected("message_send_receive_ack", last);
    }
    return static_cast<MessageId>(last);
  });
}

/// As above on a socket that keeps no state: a lost connection is shut down and fails every
/// later request.
template <class Request>
MessageId message_send_receive_ack(int fd, Request const& request, int timeout_ms,
                                   std::unique_ptr<io::Io_wrapper_interface> send_io,
                                   std::unique_ptr<io::Io_wrapper_interface> read_io) {
  return exchange_detail::on_bare_socket(fd, [&](Connection_state& state) {
    return message_send_receive_ack(fd, request, timeout_ms, std::move(send_io), std::move(read_io), state);
  });
}

/// For requests answered by a record: decodes the last reply as `Response`. Error replies
/// 0, 2 and 6 throw their exceptions; any other id reaches the reader, which rejects an id
/// other than its own. A closed connection without an answer throws
/// Execution_manager_closed_error; a reply of NUL bytes only, Execution_manager_internal_error.
template <class Response, class Request>
Response message_send_receive(int fd, Request const& request, int timeout_ms, Connection_state& state) {
  Read_result replies = exchange_messages(fd, serialize(request), timeout_ms, nullptr, nullptr, state);
  return exchange_detail::settle(state, [&replies] {
    if (replies.messages.empty()) exchange_detail::throw_nothing_read("message_send_receive", replies);
    std::string const& last = replies.messages.back();
    exchange_detail::throw_if_response_error(last, peek_message_id(last));
    Response response{};
    if constexpr (std::is_same_v<Response, Supervision_response>) {
      response = deserialize(last);
    } else {
      deserialize(last, response);
    }
    return response;
  });
}

/// As above on a socket that keeps no state.
template <class Response, class Request>
Response message_send_receive(int fd, Request const& request, int timeout_ms) {
  return exchange_detail::on_bare_socket(
      fd, [&](Connection_state& state) { return message_send_receive<Response>(fd, request, timeout_ms, state); });
}

/// For requests that are their identifier alone: returns on acknowledgements, on no reply
/// and when the peer closes the connection; any other reply throws.
void message_send_receive_simple(int fd, unsigned int message_id, int timeout_ms,
                                 std::unique_ptr<io::Io_wrapper_interface> send_io,
                                 std::unique_ptr<io::Io_wrapper_interface> read_io, Connection_state& state);
/// As above on a socket that keeps no state.
void message_send_receive_simple(int fd, unsigned int message_id, int timeout_ms,
                                 std::unique_ptr<io::Io_wrapper_interface> send_io,
                                 std::unique_ptr<io::Io_wrapper_interface> read_io);

}  // namespace ara::exec
