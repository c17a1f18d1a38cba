#pragma once
/// ara::exec::ExecutionClient: tells the execution manager that this process exists and in
/// which execution state it is. The constructor connects to "execution_client.0.sock" and
/// introduces the process by the name in "TALV_ORVA_EM_PROCESS_NAME" (or the deprecated
/// "APP_INSTANCE_ID"); it throws when that fails, and never leaks the socket. A name with
/// white space between other characters throws Execution_manager_config_error: the
/// manager would register it under its first word. Connecting
/// waits at most 10 s for a manager that does not take the connection (then
/// std::system_error, EAGAIN).
///
/// A report takes only the answer that came after it was sent: what waited before is
/// dropped. A report whose answer cannot be paired with it any more (a time-out, a cut
/// send, a reply that answers nothing) ends the connection; the next report connects again
/// and says hello first, as a new connection must. A report that finds the connection
/// closed by the manager before it took the report (a restart) connects again, says hello
/// and sends the report once more itself. Reports on one object run one at a time,
/// whichever thread makes them; separate objects are independent.

#include <cstdint>
#include <memory>

#include "ara/exec/exec_types.h"
#include "tovo/core/flavour.h"
#if ORVA_FLAVOUR_20_11
#include "tovo/core/result.h"
#endif

namespace ara::exec {

namespace detail {
class Client_connection;
}

#if ORVA_FLAVOUR_19_03
enum class ExecutionReturnType : std::uint8_t {
  kSuccess = 0,
  kGeneralError = 1,
};
#endif

ORVA_FLAVOUR_NAMESPACE {
  class Execution_client_interface {
   public:
#if ORVA_FLAVOUR_20_11
    virtual tovo::core::Result<void, tovo::core::Error_code> ReportExecutionState(ExecutionState state) const = 0;
#else
    virtual ExecutionReturnType ReportExecutionState(ExecutionState state) = 0;
#endif
    virtual ~Execution_client_interface() = default;

   protected:
    Execution_client_interface() = default;
    Execution_client_interface(Execution_client_interface const&) = default;
    Execution_client_interface& operator=(Execution_client_interface const&) = default;
  };

  class ExecutionClient : public Execution_client_interface {
   public:
    ExecutionClient();
    ~ExecutionClient() override;
    ExecutionClient(ExecutionClient const&) = delete;
    ExecutionClient& operator=(ExecutionClient const&) = delete;

#if ORVA_FLAVOUR_20_11
    /// Reports `state` and waits up to 10 s for the acknowledgement. A manager that closes
    /// the connection at that moment counts as done. Errors of the "Exec" domain:
    /// kInvalidArguments when the manager rejects the state, kCommunicationError when the
    /// socket fails, kGeneralError for everything else (time-out, error replies). A reply
    /// whose identifier is no number (such as "abc") fails as a stream does, with
    /// std::ios_base::failure, a std::system_error: it gives kCommunicationError too.
    tovo::core::Result<void, tovo::core::Error_code> ReportExecutionState(ExecutionState state) const override;
#else
    /// Sends `state` without waiting for an answer; kGeneralError when it cannot be sent.
    ExecutionReturnType ReportExecutionState(ExecutionState state) override;
#endif

   private:
    [[maybe_unused]] std::int32_t m_fd{-1};                   // the connection's descriptor; -1 in the mock
    std::shared_ptr<detail::Client_connection> m_connection;  // empty in the mock
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
