#include "ara/exec/execution_client.h"

#include <cstdlib>
#include <system_error>

#include "ara/exec/em_errors.h"
#include "ara/exec/file_cleanup.h"
#include "ara/exec/message_codec.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  ExecutionClient::ExecutionClient() {
    try {
      old_socket_dir_var_check();
      File_cleanup socket{connect_client_socket("execution_client.0.sock", nullptr)};
      char const* name = std::getenv("TALV_ORVA_EM_PROCESS_NAME");
      if (name == nullptr) {
        name = std::getenv("APP_INSTANCE_ID");
        if (name == nullptr) {
          throw Execution_manager_config_error{
              "ExecutionClient: missing environment variable TALV_ORVA_EM_PROCESS_NAME"};
        }
        log_warn("Deprecated environment variable APP_INSTANCE_ID is used. Please update to TALV_ORVA_EM_PROCESS_NAME");
      }
      send_message(socket.fd, serialize(Message_application_hello{name}), nullptr);
      m_fd = socket.fd;
      socket.fd = -1;
    } catch (std::system_error const& e) {
      log_error(std::string{"ExecutionClient error: "} + e.what());
      throw;
    }
  }

  ExecutionClient::~ExecutionClient() { close_client_socket(m_fd); }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
