/*
 * Connects the process to the manager and introduces it by the name its environment gives. The
 * constructor opens the connection, settles the name and sends the hello before it fills the
 * members; a std::system_error on the way is logged and thrown on.
 */
#include "ara/exec/execution_client.h"

#include <cstdlib>
#include <system_error>

#include "ara/exec/em_errors.h"
#include "ara/exec/message_codec.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  ExecutionClient::ExecutionClient() {
    try {
      // Has to come before the connection, which picks its socket directory while it opens.
      old_socket_dir_var_check();
      auto connection = std::make_shared<detail::Client_connection>("execution_client.0.sock", std::string{},
                                                                    detail::Client_connection::After_loss::reconnect);
      char const* name = std::getenv("TALV_ORVA_EM_PROCESS_NAME");
      if (name == nullptr) {
        name = std::getenv("APP_INSTANCE_ID");
        if (name == nullptr) {
          throw Execution_manager_config_error{
              "ExecutionClient: missing environment variable TALV_ORVA_EM_PROCESS_NAME"};
        }
        log_warn("Deprecated environment variable APP_INSTANCE_ID is used. Please update to TALV_ORVA_EM_PROCESS_NAME");
      }
      // The manager reads the name word by word: with blanks inside it would register the
      // first word only, as another process.
      if (!is_one_word(name)) {
        throw Execution_manager_config_error{std::string{"ExecutionClient: process name is not one word: "} + name};
      }
      // The greeting is kept only after it was sent; a reconnect then repeats it on the new
      // socket, so the manager learns the name again.
      connection->greet(serialize(Message_application_hello{name}));
      m_fd = connection->fd();
      // Handed over last: a throw above drops the local pointer, and that closes the socket.
      m_connection = std::move(connection);
    } catch (std::system_error const& e) {
      log_error(std::string{"ExecutionClient error: "} + e.what());
      throw;
    }
  }

  ExecutionClient::~ExecutionClient() = default;

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
