#pragma once
/// The text form of the execution-management messages. A message is its identifier in
/// unsigned decimal and a newline, then every field followed by a newline; a text field is
/// written unchanged and read back as one word, so a field holding white space cannot be
/// read back field by field. Lists are written on one line, each item followed by "%".
///
/// Readers throw Execution_manager_internal_error for another identifier than theirs and
/// std::ios_base::failure for a missing or malformed field; a failed reader leaves its
/// record unchanged. All functions keep no state and may run on any number of threads.

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "ara/exec/message_records.h"

namespace ara::exec {

std::string serialize(General_error_response const& message);
std::string serialize(Message_get_state_request const& message);
std::string serialize(Message_set_state_request const& message);
std::string serialize(Message_get_phase_request const& message);
std::string serialize(Message_get_fg_info_request const& message);
std::string serialize(Message_get_fg_states_request const& message);
std::string serialize(Message_get_initial_machine_state_transition_result_request const& message);
std::string serialize(Message_get_execution_error_request const& message);
std::string serialize(Message_set_state_request_update const& message);
std::string serialize(Message_get_state_response const& message);
std::string serialize(Message_get_phase_response const& message);
std::string serialize(Message_get_fg_info_response const& message);
std::string serialize(Message_get_fg_states_response const& message);
std::string serialize(Message_get_execution_error_response const& message);
std::string serialize(Message_get_suspend_system_response const& message);
std::string serialize(Message_get_suspend_system_request const& message);
std::string serialize(Message_restart_process_request const& message);
std::string serialize(Message_stop_process_request const& message);
std::string serialize(Message_process_state_notification const& message);
std::string serialize(Message_application_hello const& message);
std::string serialize(Message_application_report_state const& message);
std::string serialize(Message_application_report_exit const& message);
std::string serialize(Message_application_report_invalid const& message);
std::string serialize(Message_function_group_state_notification const& message);
std::string serialize(Supervision_request const& message);
std::string serialize(Supervision_response const& message);

/// The identifier and one newline: the whole text of a message without fields. A message
/// that names a process or function group appends the raw name to it.
std::string serialize_only_id(std::uint32_t id);

/// The leading identifier of a message; std::ios_base::failure when there is none.
std::uint32_t peek_message_id(std::string const& message);

void deserialize(std::string const& text, General_error_response& message);
void deserialize(std::string const& text, Message_get_state_request& message);
void deserialize(std::string const& text, Message_get_state_response& message);
void deserialize(std::string const& text, Message_set_state_request& message);
void deserialize(std::string const& text, Message_set_state_request_update& message);
void deserialize(std::string const& text, Message_get_phase_request& message);
void deserialize(std::string const& text, Message_get_phase_response& message);
void deserialize(std::string const& text, Message_get_fg_states_request& message);
void deserialize(std::string const& text, Message_get_fg_info_response& message);
void deserialize(std::string const& text, Message_get_fg_states_response& message);
void deserialize(std::string const& text, Message_get_execution_error_request& message);
void deserialize(std::string const& text, Message_get_execution_error_response& message);
void deserialize(std::string const& text, Message_get_suspend_system_response& message);
void deserialize(std::string const& text, Message_restart_process_request& message);
void deserialize(std::string const& text, Message_stop_process_request& message);
void deserialize(std::string const& text, Message_process_state_notification& message);
void deserialize(std::string const& text, Message_application_hello& message);
void deserialize(std::string const& text, Message_application_report_state& message);
void deserialize(std::string const& text, Message_application_report_exit& message);
void deserialize(std::string const& text, Message_function_group_state_notification& message);
void deserialize(std::string const& text, Supervision_request& message);
/// These two only check the text's identifier against the record's `id`.
void deserialize(std::string const& text, Message_get_fg_info_request const& message);
void deserialize(std::string const& text, Message_get_suspend_system_request const& message);
Supervision_response deserialize(std::string const& text);

/// One formatted extraction; a failure throws when the stream's exception mask says so.
std::uint32_t convert_string_to_uint(std::istringstream& stream);
std::int32_t convert_string_to_int(std::istringstream& stream);

/// Replaces `out` by the "%"-terminated items of `text` ("A%B%" and "A%B" give A and B).
void str_to_vec(std::vector<std::string>& out, std::string const& text);
/// Appends the white-space separated pieces of `text` to `out`; a leading blank gives an
/// empty first piece. A null `text` throws std::logic_error.
void char_arr_to_vec(char const* text, std::vector<std::string>& out);

}  // namespace ara::exec
