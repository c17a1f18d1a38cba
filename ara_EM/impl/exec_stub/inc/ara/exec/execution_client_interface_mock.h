#pragma once
/// A mock of the execution client for unit tests. Link liborva-exec-stub-<flavour> instead
/// of liborva-exec-<flavour>: ExecutionClient then opens no socket and sends nothing, and
/// every report goes to the mock constructed last, or succeeds when none lives. Make and
/// destroy mocks on the test's thread while no report runs.

#include <gmock/gmock.h>

#include "ara/exec/execution_client.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  class Execution_client_interface_mock : public Execution_client_interface {
   public:
    /// Becomes the active mock.
    Execution_client_interface_mock();
    /// Leaves no active mock, whichever was active; then verifies its expectations.
    ~Execution_client_interface_mock() override;

#if ORVA_FLAVOUR_20_11
    MOCK_METHOD((tovo::core::Result<void, tovo::core::Error_code>), ReportExecutionState, (ExecutionState),
                (const, override));
#else
    MOCK_METHOD(ExecutionReturnType, ReportExecutionState, (ExecutionState), (override));
#endif
  };

  /// The mock that receives the reports, or nullptr.
  extern Execution_client_interface_mock* active_mock;
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
