#include "ara/exec/exchange.h"
#include "ara/exec/recovery_action_client.h"
#include "ara/exec/suspension_notify_client.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  void require_one_word(std::string const& instance) {
    if (!is_one_word(instance)) {
      throw Execution_manager_invalid_arguments_error{"Recovery_action_client: process instance is not one word: " +
                                                      instance};
    }
  }

  /// The suspension client keeps a failed connection as -1; the deprecated socket-directory
  /// variable is not looked at for it.
  int connect_or_log(char const* socket_name, char const* prefix) {
    try {
      return connect_logged(socket_name, prefix, /*check_old_dir=*/false);
    } catch (std::system_error const&) {
      return -1;
    }
  }
  }  // namespace

  Recovery_action_client::Recovery_action_client()
      : m_fd{connect_logged("recovery_action_client.0.sock", "Recovery_action_client error: ")} {}
  Recovery_action_client::~Recovery_action_client() { close_client_socket(m_fd); }

  void Recovery_action_client::restart_instance(std::string const& instance) {
    require_one_word(instance);
    message_send_receive_ack(m_fd, Message_restart_process_request{instance}, kExchangeTimeoutMs, nullptr, nullptr);
  }

  void Recovery_action_client::stop_instance(std::string const& instance) {
    require_one_word(instance);
    message_send_receive_ack(m_fd, Message_stop_process_request{instance}, kExchangeTimeoutMs, nullptr, nullptr);
  }

  void Recovery_action_client::reset_platform(int timeout_ms) {
    message_send_receive_simple(m_fd, to_number(MessageId::kResetPlatform), timeout_ms, nullptr, nullptr);
  }

  Suspension_notify_client::Suspension_notify_client()
      : m_fd{connect_or_log("handshake_client.0.sock", "Suspension_notify_client error: ")} {}
  Suspension_notify_client::~Suspension_notify_client() { close_client_socket(m_fd); }

  bool Suspension_notify_client::supervision_deactivation() {
    try {
      return message_send_receive<Supervision_request>(m_fd, Supervision_request{false}, kExchangeTimeoutMs).flag;
    } catch (std::exception const& e) {
      log_error(std::string{"Suspension_notify_client::supervision_deactivation() "} + e.what());
      return false;
    }
  }

  bool Suspension_notify_client::confirm_supervision_deactivation(Deactivation_status status) {
    try {
      message_send_receive_ack(m_fd, Supervision_response{status}, kExchangeTimeoutMs, nullptr, nullptr);
      return true;
    } catch (std::exception const& e) {
      log_error(std::string{"Suspension_notify_client::confirm_supervision_deactivation() "} + e.what());
      return false;
    }
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
