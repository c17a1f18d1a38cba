/*
 * Turns the reply ids of the execution manager into typed exceptions and runs the simple exchange
 * in which nothing but an acknowledgement is expected. A reply passes through peek_message_id
 * first, and its id then selects the exception to throw or lets the caller go on. The exception
 * type also records who failed: is_error_reply later separates an error the manager answered with
 * from one raised on this side.
 */
#include "ara/exec/exchange.h"

namespace ara::exec::exchange_detail {
namespace {

/// Error reply 0, told apart from the failures of our own that share its class.
class General_error_reply : public Execution_manager_internal_error {
 public:
  using Execution_manager_internal_error::Execution_manager_internal_error;
};

template <class Error>
[[noreturn]] void throw_reply(char const* name, std::uint32_t id) {
  // The text carries both name and number; kFailed gives "EM error response: kFailed: " followed
  // by its id.
  throw Error{std::string{"EM error response: "} + name + ": " + std::to_string(id)};
}

[[noreturn]] void throw_general_error(std::string const& message) {
  General_error_response response;
  deserialize(message, response);
  throw General_error_reply{"EM error response: " + response.error_text};
}

}  // namespace

// Handles the two outcomes that only some exchanges treat as errors, then falls back to
// throw_if_response_error for the rest. Returns normally when the id is no error.
void throw_if_error_reply(std::string const& message, std::uint32_t id) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::kCancelled:
      throw_reply<Execution_manager_cancelled_error>("kCancelled", id);
    case MessageId::kAlreadyInState:
      throw_reply<Execution_manager_already_in_state_error>("kAlreadyInState", id);
    default:
      throw_if_response_error(message, id);
  }
}

void throw_if_response_error(std::string const& message, std::uint32_t id) {
  switch (static_cast<MessageId>(id)) {
    case MessageId::kErrorResponse:
      throw_general_error(message);
    case MessageId::kInvalidArguments:
      throw_reply<Execution_manager_invalid_arguments_error>("kInvalidArguments", id);
    case MessageId::kFailed:
      throw_reply<Execution_manager_failed_error>("kFailed", id);
    default:
      return;
  }
}

bool is_error_reply(std::exception_ptr const& e) noexcept {
  try {
    // The pointer must not be null, since rethrowing a null exception_ptr is undefined.
    // General_error_reply is caught by its own type: catching its base class would also count
    // throw_unexpected and throw_no_message as replies.
    std::rethrow_exception(e);
  } catch (General_error_reply const&) {
    return true;
  } catch (Execution_manager_invalid_arguments_error const&) {
    return true;
  } catch (Execution_manager_cancelled_error const&) {
    return true;
  } catch (Execution_manager_failed_error const&) {
    return true;
  } catch (Execution_manager_already_in_state_error const&) {
    return true;
  } catch (...) {
    return false;
  }
}

void throw_unexpected(char const* exchange, std::uint32_t id) {
  throw Execution_manager_internal_error{std::string{exchange} +
                                         ": unexpected message id in the response: " + std::to_string(id)};
}

void throw_closed(char const* exchange) {
  throw Execution_manager_closed_error{std::string{exchange} +
                                       ": the execution manager closed the connection without an answer"};
}

void throw_no_message(char const* exchange) {
  throw Execution_manager_internal_error{std::string{exchange} + ": no message in the response"};
}

}  // namespace ara::exec::exchange_detail

namespace ara::exec {

void message_send_receive_simple(int fd, unsigned int message_id, int timeout_ms,
                                 std::unique_ptr<io::Io_wrapper_interface> send_io,
                                 std::unique_ptr<io::Io_wrapper_interface> read_io, Connection_state& state) {
  Read_result replies =
      exchange_messages(fd, serialize_only_id(message_id), timeout_ms, std::move(send_io), std::move(read_io), state);
  exchange_detail::settle(state, [&replies] {
    // Stops at the first message that is not an acknowledgement. An empty list passes without an
    // error.
    for (std::string const& message : replies.messages) {
      std::uint32_t const id = peek_message_id(message);
      if (id == to_number(MessageId::kAcknowledged)) continue;
      // Throws for this id, so the line after it is reached by other ids alone, kFailed and
      // kInvalidArguments among them.
      if (id == to_number(MessageId::kErrorResponse)) exchange_detail::throw_if_response_error(message, id);
      exchange_detail::throw_unexpected("message_send_receive_simple", id);
    }
  });
}

void message_send_receive_simple(int fd, unsigned int message_id, int timeout_ms,
                                 std::unique_ptr<io::Io_wrapper_interface> send_io,
                                 std::unique_ptr<io::Io_wrapper_interface> read_io) {
  exchange_detail::on_bare_socket(fd, [&](Connection_state& state) {
    // Both wrappers are moved out here, so the lambda can hand them over once only.
    message_send_receive_simple(fd, message_id, timeout_ms, std::move(send_io), std::move(read_io), state);
  });
}

}  // namespace ara::exec
