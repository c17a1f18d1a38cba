#pragma once
/// The records of the execution-management protocol: plain aggregates, one per message
/// that carries fields. message_codec.h writes and reads them. Members are in declaration
/// order; the text order is the same except for Message_process_state_notification.

#include <cstdint>
#include <string>
#include <vector>

#include "ara/exec/exec_types.h"
#include "ara/exec/message_id.h"

namespace ara::exec {

struct General_error_response {
  std::string error_text;
};

struct Message_get_state_request {
  std::string function_group;
};

struct Message_set_state_request {
  std::string function_group;
  std::string state;
};

struct Message_get_phase_request {
  std::string function_group;
};

/// The four requests below carry their identifier as `id`: the writer writes it, the
/// reader compares the text's identifier with it.
struct Message_get_fg_info_request {
  std::uint32_t id{to_number(MessageId::kGetFunctionGroupInfo)};
};

struct Message_get_fg_states_request {
  std::uint32_t id{to_number(MessageId::kGetFunctionGroupStates)};
  std::string function_group;
};

struct Message_get_initial_machine_state_transition_result_request {
  std::uint32_t id{to_number(MessageId::kGetInitialMachineStateTransitionResult)};
};

struct Message_get_execution_error_request {
  std::string function_group;
};

struct Message_set_state_request_update {
  std::string function_group;
  std::string state;
};

struct Message_get_state_response {
  std::string state;
};

struct Message_get_phase_response {
  std::string state;
  Function_group_state_transition transition{0};
};

struct Message_get_fg_info_response {
  std::vector<std::string> function_groups;
};

struct Message_get_fg_states_response {
  std::vector<std::string> states;
};

struct Message_get_execution_error_response {
  std::uint32_t execution_error{0};
};

struct Message_get_suspend_system_response {
  bool result{false};
};

struct Message_get_suspend_system_request {
  std::uint32_t id{to_number(MessageId::kSuspendSystem)};
};

struct Message_restart_process_request {
  std::string process_instance;
};

struct Message_stop_process_request {
  std::string process_instance;
};

/// Text order: application_id, number_1 to number_6, function_group_state.
struct Message_process_state_notification {
  std::string application_id;
  std::int32_t number_1{0};
  std::string function_group_state;
  std::int32_t number_2{0};
  std::uint32_t number_3{0};
  std::uint32_t number_4{0};
  std::int64_t number_5{0};
  std::int64_t number_6{0};
};

struct Message_application_hello {
  std::string process_name;
};

struct Message_application_report_state {
  ExecutionState execution_state{ExecutionState::kRunning};
};

struct Message_application_report_exit {
  std::string first_text;
  std::uint32_t number{0};
  std::string second_text;
};

struct Message_application_report_invalid {
  std::string text;
  std::uint8_t value{0};
};

struct Message_function_group_state_notification {
  std::string function_group;
  std::string state;
  std::int32_t number_1{0};
  std::uint32_t number_2{0};
};

struct Supervision_request {
  bool flag{false};
};

struct Supervision_response {
  Deactivation_status status{Deactivation_status::kDeactivated};
};

}  // namespace ara::exec
