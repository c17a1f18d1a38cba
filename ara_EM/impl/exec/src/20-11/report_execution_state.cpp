/*
 * Reports the process state and waits for the manager's acknowledgement, so success normally means
 * that the manager took the report. Failures leave as error codes in the Result, not as exceptions
 * derived from std::exception.
 */
#include <system_error>

#include "ara/exec/exchange.h"
#include "ara/exec/exec_error_domain.h"
#include "ara/exec/execution_client.h"
#include "client_common.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  // Logs the cause before it is reduced to a code, since the exception's text does not travel in
  // the Result.
  tovo::core::Result<void, tovo::core::Error_code> failure(ExecErrc code, std::exception const& e) {
    log_error(std::string{"Execution client: "} + e.what());
    return tovo::core::Result<void, tovo::core::Error_code>::FromError(MakeErrorCode(code, 0));
  }
  }  // namespace

  tovo::core::Result<void, tovo::core::Error_code> ExecutionClient::ReportExecutionState(ExecutionState state) const {
    try {
      m_connection->exchange([state](int fd, Connection_state& input) {
        return message_send_receive_ack(fd, Message_application_report_state{state}, kExchangeTimeoutMs, nullptr,
                                        nullptr, input);
      });
    } catch (Execution_manager_closed_error const&) {
      // A manager may rightly close the connection when told that the process terminates.
    } catch (Execution_manager_invalid_arguments_error const& e) {
      return failure(ExecErrc::kInvalidArguments, e);
    } catch (std::system_error const& e) {
      // Handlers are tried in order: std::system_error derives from std::exception, so it must
      // stand before the general handler to keep its own code.
      return failure(ExecErrc::kCommunicationError, e);
    } catch (std::exception const& e) {
      return failure(ExecErrc::kGeneralError, e);
    }
    // Reached after an acknowledgement and also after the closed connection above, which therefore
    // counts as success.
    return {};
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
