/*
 * Sends the manager requests that each wait for their reply: restarts, stops and a platform reset
 * from one client, the supervision handshake from the other. Every request runs inside the
 * connection's exchange, which hands it the current descriptor and input state. The recovery
 * client reports failures by exceptions, whereas the suspension client logs them and returns
 * false, even when it never got a connection.
 */
#include "ara/exec/exchange.h"
#include "ara/exec/recovery_action_client.h"
#include "ara/exec/suspension_notify_client.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  // A blank would make the manager read the rest of the name as further fields. The check runs
  // before the exchange, so a bad name sends nothing and leaves the connection as it was.
  void require_one_word(std::string const& instance) {
    if (!is_one_word(instance)) {
      throw Execution_manager_invalid_arguments_error{"Recovery_action_client: process instance is not one word: " +
                                                      instance};
    }
  }

  /// The suspension client keeps a failed connection as -1; the deprecated socket-directory
  /// variable is not looked at for it.
  detail::Connection_ptr connect_or_log(char const* socket_name, char const* prefix) {
    try {
      return connect_logged(socket_name, prefix, detail::Client_connection::After_loss::reconnect,
                            /*check_old_dir=*/false);
    } catch (std::system_error const&) {
      // connect_logged has already written the error. The empty connection lets the constructor
      // finish, and later requests on it end in false.
      return std::make_shared<detail::Client_connection>();
    }
  }

  template <class Request>
  void acknowledged(detail::Client_connection& connection, Request const& request) {
    // The descriptor comes from the exchange and not from the client's m_fd, because a reconnect
    // gives the connection another one.
    connection.exchange([&request](int fd, Connection_state& input) {
      return message_send_receive_ack(fd, request, kExchangeTimeoutMs, nullptr, nullptr, input);
    });
  }
  }  // namespace

  Recovery_action_client::Recovery_action_client()
      : m_connection{connect_logged("recovery_action_client.0.sock", "Recovery_action_client error: ",
                                    detail::Client_connection::After_loss::reconnect)} {
    m_fd = m_connection->fd();
  }
  Recovery_action_client::~Recovery_action_client() = default;

  void Recovery_action_client::restart_instance(std::string const& instance) {
    require_one_word(instance);
    acknowledged(*m_connection, Message_restart_process_request{instance});
  }

  void Recovery_action_client::stop_instance(std::string const& instance) {
    require_one_word(instance);
    acknowledged(*m_connection, Message_stop_process_request{instance});
  }

  void Recovery_action_client::reset_platform(int timeout_ms) {
    // Stricter than an acknowledged request: the reply 20 that satisfies a restart raises an error
    // here, where 100 is expected. A manager that closes the connection instead of replying counts
    // as having reset.
    m_connection->exchange([timeout_ms](int fd, Connection_state& input) {
      message_send_receive_simple(fd, to_number(MessageId::kResetPlatform), timeout_ms, nullptr, nullptr, input);
    });
  }

  Suspension_notify_client::Suspension_notify_client()
      : m_connection{connect_or_log("handshake_client.0.sock", "Suspension_notify_client error: ")} {
    m_fd = m_connection->fd();
  }
  Suspension_notify_client::~Suspension_notify_client() = default;

  bool Suspension_notify_client::supervision_deactivation() {
    try {
      // The result is the flag in the manager's reply. False can therefore also mean that the
      // exchange failed, and only the log tells the two apart.
      return m_connection->exchange([](int fd, Connection_state& input) {
        return message_send_receive<Supervision_request>(fd, Supervision_request{false}, kExchangeTimeoutMs, input)
            .flag;
      });
    } catch (std::exception const& e) {
      log_error(std::string{"Suspension_notify_client::supervision_deactivation() "} + e.what());
      return false;
    }
  }

  bool Suspension_notify_client::confirm_supervision_deactivation(Deactivation_status status) {
    try {
      // True means that the manager acknowledged the status; a refusal, a time-out or a missing
      // connection throws and ends in the handler below.
      acknowledged(*m_connection, Supervision_response{status});
      return true;
    } catch (std::exception const& e) {
      log_error(std::string{"Suspension_notify_client::confirm_supervision_deactivation() "} + e.what());
      return false;
    }
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
