#include "ara/exec/execution_client_interface_mock.h"

namespace ara::exec {
ORVA_FLAVOUR_NAMESPACE {
  Execution_client_interface_mock* active_mock = nullptr;

  Execution_client_interface_mock::Execution_client_interface_mock() { active_mock = this; }
  Execution_client_interface_mock::~Execution_client_interface_mock() { active_mock = nullptr; }

  ExecutionClient::ExecutionClient() = default;
  ExecutionClient::~ExecutionClient() = default;

#if ORVA_FLAVOUR_20_11
  tovo::core::Result<void, tovo::core::Error_code> ExecutionClient::ReportExecutionState(ExecutionState state) const {
    if (active_mock == nullptr) return {};
    return static_cast<Execution_client_interface const&>(*active_mock).ReportExecutionState(state);
  }
#else
  ExecutionReturnType ExecutionClient::ReportExecutionState(ExecutionState state) {
    if (active_mock == nullptr) return ExecutionReturnType::kSuccess;
    return static_cast<Execution_client_interface&>(*active_mock).ReportExecutionState(state);
  }
#endif
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::exec
