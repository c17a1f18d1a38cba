/*
 * Reports the process state by sending one message and reading no reply, so kSuccess means only
 * that the send did not throw; any std::exception is logged and becomes kGeneralError.
 */
#include "ara/exec/execution_client.h"
#include "ara/exec/message_codec.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  ExecutionReturnType ExecutionClient::ReportExecutionState(ExecutionState state) {
    try {
      detail::send_on(*m_connection, serialize(Message_application_report_state{state}));
      return ExecutionReturnType::kSuccess;
    } catch (std::exception const& e) {
      log_error(std::string{"Execution client: "} + e.what());
      return ExecutionReturnType::kGeneralError;
    }
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
