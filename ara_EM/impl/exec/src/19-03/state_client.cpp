/*
 * Answers each State Client call synchronously: the caller's thread sends one request on the
 * shared connection and waits for its reply. The calls that return a StateReturnType go through
 * run, which checks the names and turns exceptions into return codes, and those that read data use
 * ask inside it. The connection is made in the constructor and reconnects after a loss, so one
 * failed call does not end the use of the client.
 */
#include "ara/exec/state_client.h"

#include "ara/exec/exchange.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {

  /// Runs one exchange; any std::exception is logged and becomes kGeneralError. Names that
  /// the manager would read as several fields are refused before anything is sent.
  template <class Exchange>
  StateReturnType run(std::initializer_list<std::string const*> names, Exchange&& exchange) {
    try {
      for (std::string const* name : names) {
        // An empty name passes this check, as do blanks at either end; "a b" is refused, since it
        // would arrive as the two fields "a" and "b".
        if (!is_one_word(*name)) throw Execution_manager_invalid_arguments_error{"name is not one word: " + *name};
      }
      exchange();
      return StateReturnType::kSuccess;
    } catch (std::exception const& e) {
      log_error(std::string{"State Client: "} + e.what());
      return StateReturnType::kGeneralError;
    }
  }

  // Response stands first because it cannot be deduced and callers must name it, while Request
  // follows from the argument.
  template <class Response, class Request>
  Response ask(detail::Client_connection& connection, Request const& request) {
    // The exchange may call this lambda a second time after reconnecting, so it must leave the
    // request unchanged. Capturing by reference is enough because exchange returns only when the
    // lambda is done.
    return connection.exchange([&request](int fd, Connection_state& input) {
      return message_send_receive<Response>(fd, request, kExchangeTimeoutMs, input);
    });
  }

  }  // namespace

  StateClient::StateClient()
      : m_connection{connect_logged("state_client.0.sock",
                                    "State Client error: ", detail::Client_connection::After_loss::reconnect)} {
    m_fd = m_connection->fd();
  }

  StateClient::~StateClient() = default;

  StateReturnType StateClient::GetState(std::string const& group, std::string& state) {
    // Cleared first, so that a failed call leaves an empty string and not an earlier answer.
    state.clear();
    return run({&group},
               [&] { state = ask<Message_get_state_response>(*m_connection, Message_get_state_request{group}).state; });
  }

  StateReturnType StateClient::SetState(std::string const& group, std::string const& state) {
    return run({&group, &state}, [&] {
      m_connection->exchange([&](int fd, Connection_state& input) {
        return message_send_receive_ack(fd, Message_set_state_request{group, state}, kExchangeTimeoutMs, nullptr,
                                        nullptr, input);
      });
    });
  }

  StateReturnType StateClient::GetState(std::string const& group, std::string& state,
                                        Function_group_state_transition& transition) {
    // Both outputs are assigned only once the whole reply is there; after a failure they keep the
    // values the caller passed in.
    return run({&group}, [&] {
      auto const reply = ask<Message_get_phase_response>(*m_connection, Message_get_phase_request{group});
      state = reply.state;
      transition = reply.transition;
    });
  }

  bool StateClient::suspend_system() {
    // The bool result does not fit run, hence the handler of its own; false can mean either the
    // manager's answer or a failure, and only the log tells them apart.
    try {
      return ask<Message_get_suspend_system_response>(*m_connection, Message_get_suspend_system_request{}).result;
    } catch (std::exception const& e) {
      log_error(std::string{"State Client: "} + e.what());
      return false;
    }
  }

  StateReturnType StateClient::GetFunctionGroups(std::vector<std::string> & groups) {
    groups.clear();
    // There is no name to check, so the list is empty.
    return run({}, [&] {
      groups = ask<Message_get_fg_info_response>(*m_connection, Message_get_fg_info_request{}).function_groups;
    });
  }

  StateReturnType StateClient::GetFunctionGroupStates(std::string const& group, std::vector<std::string>& states) {
    states.clear();
    return run({&group}, [&] {
      Message_get_fg_states_request request;
      request.function_group = group;
      states = ask<Message_get_fg_states_response>(*m_connection, request).states;
    });
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
