/*
 * Converts messages between their structs and a line-based text: the decimal id first, then the
 * fields in a fixed order. Each serialize chains calls on a temporary Writer, and the matching
 * deserialize builds a Reader, which checks the id before any field is taken. Field order and kind
 * must agree on both sides, since the text carries no names. Values are not escaped, so a field
 * read as a word must hold no white space. A receiver that does not know the type yet calls
 * peek_message_id first.
 */
#include "ara/exec/message_codec.h"

#include <algorithm>
#include <ios>
#include <istream>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "ara/exec/em_errors.h"

namespace ara::exec {
namespace {

/// Builds one message text: the identifier, then each field, every one followed by a newline.
class Writer {
 public:
  explicit Writer(std::uint32_t id) { unsigned_number(id); }
  explicit Writer(MessageId id) : Writer{to_number(id)} {}

  Writer& text(std::string const& value) {
    // A newline inside the value would start a new field for the reader.
    out_.append(value).push_back('\n');
    return *this;
  }
  Writer& number(std::int64_t value) { return text(std::to_string(value)); }
  Writer& unsigned_number(std::uint64_t value) { return text(std::to_string(value)); }
  Writer& flag(bool value) { return text(value ? "1" : "0"); }
  Writer& list(std::vector<std::string> const& items) {
    // Each item is followed by '%', the last one too: A and B give "A%B%", and an empty list gives
    // an empty line. An item must contain neither '%' nor white space, or it comes back split or
    // cut.
    for (std::string const& item : items)
      out_.append(item).push_back('%');
    out_.push_back('\n');
    return *this;
  }
  // Moves the text out, so the Writer is spent after this call.
  std::string str() { return std::move(out_); }

 private:
  std::string out_;
};

/// Reads one message text: checks the identifier, then extracts the fields in order. Every
/// failed extraction throws std::ios_base::failure.
class Reader {
 public:
  Reader(std::string const& text, std::uint32_t expected, char const* name) : in_{text} {
    // Set before the id is read, so a text that does not start with a number already throws here.
    in_.exceptions(std::ios_base::failbit);
    // Stops right after the digits; the newline that ends the id's line is still unread. Skipping
    // white space hides this from word and the number readers, but line and remaining see it.
    std::uint32_t const id = convert_string_to_uint(in_);
    if (id != expected) {
      throw Execution_manager_internal_error{std::string{"deserialize("} + name +
                                             "): invalid message id: " + std::to_string(id)};
    }
  }
  Reader(std::string const& text, MessageId expected, char const* name) : Reader{text, to_number(expected), name} {}

  std::string word() {
    std::string value;
    // Skips newlines as well as blanks, so an empty field is not seen as empty: the next field is
    // taken in its place, or the read throws at the end of the text.
    in_ >> value;
    return value;
  }
  std::uint32_t u32() { return convert_string_to_uint(in_); }
  std::int32_t i32() { return convert_string_to_int(in_); }
  std::int64_t i64() {
    std::int64_t value = 0;
    in_ >> value;
    return value;
  }
  // Any non-zero number is true. A word that is no number makes std::stoi throw
  // std::invalid_argument, not the stream's failure.
  bool flag() { return std::stoi(word()) != 0; }
  /// The characters not read yet, before any white space is skipped; none once the text has
  /// ended, whatever state the stream is in.
  std::size_t remaining() { return static_cast<std::size_t>(std::max<std::streamsize>(0, in_.rdbuf()->in_avail())); }
  /// The next line, without its newline; a line that ends the text needs none, and a line
  /// that would start at the end of the text throws.
  std::string line() {
    std::string value;
    std::getline(in_, value);
    return value;
  }
  /// The rest of the identifier's line is dropped and the next line returned; at the end of
  /// the text the line is empty. Ends the reading.
  std::string next_line() {
    // Exceptions are switched off so that a missing line yields an empty string; later reads on
    // this Reader would no longer report failures.
    in_.exceptions(std::ios_base::goodbit);
    std::string value;
    in_.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    std::getline(in_, value);
    return value;
  }

 private:
  std::istringstream in_;
};

/// The first word of a line, or nothing when the line is blank.
std::string first_word(std::string const& line) {
  // Cuts at the first white space: "A%B% x" gives "A%B%".
  std::istringstream in{line};
  std::string value;
  in >> value;
  return value;
}

void require_function_group(Reader& reader, char const* name) {
  // Two newlines surround the name, the one after the id and the one after the name. An empty name
  // leaves 2 characters, the name "A" leaves 3. Checking first gives the caller an
  // Execution_manager_internal_error in place of a stream failure.
  if (reader.remaining() < 3) {
    throw Execution_manager_internal_error{std::string{"deserialize("} + name + "): function_group is empty"};
  }
}

}  // namespace

std::string serialize(General_error_response const& m) {
  return Writer{MessageId::kErrorResponse}.text(m.error_text).str();
}
std::string serialize(Message_get_state_request const& m) {
  return Writer{MessageId::kGetState}.text(m.function_group).str();
}
std::string serialize(Message_set_state_request const& m) {
  return Writer{MessageId::kSetState}.text(m.function_group).text(m.state).str();
}
std::string serialize(Message_get_phase_request const& m) {
  return Writer{MessageId::kGetPhase}.text(m.function_group).str();
}
// The id comes from the message object itself, and the matching deserialize expects the id held by
// its own argument.
std::string serialize(Message_get_fg_info_request const& m) { return Writer{m.id}.str(); }
std::string serialize(Message_get_fg_states_request const& m) { return Writer{m.id}.text(m.function_group).str(); }
std::string serialize(Message_get_initial_machine_state_transition_result_request const& m) {
  return Writer{m.id}.str();
}
std::string serialize(Message_get_execution_error_request const& m) {
  return Writer{MessageId::kGetExecutionError}.text(m.function_group).str();
}
std::string serialize(Message_set_state_request_update const& m) {
  return Writer{MessageId::kSetStateUpdate}.text(m.function_group).text(m.state).str();
}
std::string serialize(Message_get_state_response const& m) {
  return Writer{MessageId::kGetStateResponse}.text(m.state).str();
}
std::string serialize(Message_get_phase_response const& m) {
  return Writer{MessageId::kGetPhaseResponse}.text(m.state).number(m.transition).str();
}
std::string serialize(Message_get_fg_info_response const& m) {
  return Writer{MessageId::kGetFunctionGroupInfoResponse}.list(m.function_groups).str();
}
std::string serialize(Message_get_fg_states_response const& m) {
  return Writer{MessageId::kGetFunctionGroupStatesResponse}.list(m.states).str();
}
std::string serialize(Message_get_execution_error_response const& m) {
  return Writer{MessageId::kGetExecutionErrorResponse}.unsigned_number(m.execution_error).str();
}
std::string serialize(Message_get_suspend_system_response const& m) {
  return Writer{MessageId::kSuspendSystemResponse}.flag(m.result).str();
}
std::string serialize(Message_get_suspend_system_request const& m) { return Writer{m.id}.str(); }
std::string serialize(Message_restart_process_request const& m) {
  return Writer{MessageId::kRestartProcess}.text(m.process_instance).str();
}
std::string serialize(Message_stop_process_request const& m) {
  return Writer{MessageId::kStopProcess}.text(m.process_instance).str();
}
// The order of these eight fields is the wire format; a change here needs the same change in the
// deserialize for this type.
std::string serialize(Message_process_state_notification const& m) {
  return Writer{MessageId::kProcessStateNotification}
      .text(m.application_id)
      .number(m.number_1)
      .number(m.number_2)
      .unsigned_number(m.number_3)
      .unsigned_number(m.number_4)
      .number(m.number_5)
      .number(m.number_6)
      .text(m.function_group_state)
      .str();
}
std::string serialize(Message_application_hello const& m) {
  return Writer{MessageId::kApplicationHello}.text(m.process_name).str();
}
std::string serialize(Message_application_report_state const& m) {
  // The small integer is widened by unsigned_number, so it is written as digits and not as a
  // character.
  return Writer{MessageId::kApplicationReportState}.unsigned_number(static_cast<std::uint8_t>(m.execution_state)).str();
}
// Both texts may hold blanks or be empty, because the reading side takes whole lines here.
std::string serialize(Message_application_report_exit const& m) {
  return Writer{MessageId::kApplicationReportExit}
      .text(m.first_text)
      .unsigned_number(m.number)
      .text(m.second_text)
      .str();
}
std::string serialize(Message_application_report_invalid const& m) {
  return Writer{MessageId::kApplicationReportInvalid}.text(m.text).unsigned_number(m.value).str();
}
std::string serialize(Message_function_group_state_notification const& m) {
  return Writer{MessageId::kFunctionGroupStateNotification}
      .text(m.function_group)
      .text(m.state)
      .number(m.number_1)
      .unsigned_number(m.number_2)
      .str();
}
std::string serialize(Supervision_request const& m) {
  return Writer{MessageId::kSupervisionRequest}.flag(m.flag).str();
}
std::string serialize(Supervision_response const& m) {
  return Writer{MessageId::kSupervisionResponse}.unsigned_number(static_cast<std::uint32_t>(m.status)).str();
}

// For messages that consist of nothing but an id: the result is the number and a newline.
std::string serialize_only_id(std::uint32_t id) { return Writer{id}.str(); }

std::uint32_t peek_message_id(std::string const& message) {
  // The common form, plain digits, without a stream; anything else as a formatted extraction.
  std::uint64_t value = 0;
  std::size_t digits = 0;
  // Ten digits suffice for the largest 32-bit value, 4294967295, and cannot overflow the 64-bit
  // sum.
  for (; digits < message.size() && digits < 10 && message[digits] >= '0' && message[digits] <= '9'; ++digits) {
    value = value * 10 + static_cast<std::uint64_t>(message[digits] - '0');
  }
  // False when an eleventh digit follows, so a longer number is never cut to its first ten digits.
  bool const ends = digits == message.size() || message[digits] < '0' || message[digits] > '9';
  // "12\n" returns 12 here. "4294967296" is too large, goes on to the stream and throws there.
  if (digits > 0 && ends && value <= std::numeric_limits<std::uint32_t>::max()) {
    return static_cast<std::uint32_t>(value);
  }
  // Takes leading white space, a sign or extra leading zeros; an empty or non-numeric message
  // throws std::ios_base::failure.
  std::istringstream in{message};
  in.exceptions(std::ios_base::failbit);
  return convert_string_to_uint(in);
}

void deserialize(std::string const& text, General_error_response& m) {
  // The whole line: an error text may hold blanks, or be empty.
  Reader r{text, MessageId::kErrorResponse, "General_error_response"};
  m.error_text = r.next_line();
}
void deserialize(std::string const& text, Message_get_state_request& m) {
  Reader r{text, MessageId::kGetState, "Message_get_state_request"};
  require_function_group(r, "Message_get_state_request");
  // The word is read before the assignment, so a failed read leaves the message as it was.
  m.function_group = r.word();
}
void deserialize(std::string const& text, Message_get_state_response& m) {
  Reader r{text, MessageId::kGetStateResponse, "Message_get_state_response"};
  m.state = r.word();
}
void deserialize(std::string const& text, Message_set_state_request& m) {
  Reader r{text, MessageId::kSetState, "Message_set_state_request"};
  // Both fields are read into locals and swapped in at the end: if the state is missing, the
  // caller's message keeps its old group and state.
  std::string group = r.word();
  std::string state = r.word();
  m.function_group.swap(group);
  m.state.swap(state);
}
void deserialize(std::string const& text, Message_set_state_request_update& m) {
  Reader r{text, MessageId::kSetStateUpdate, "Message_set_state_request_update"};
  std::string group = r.word();
  std::string state = r.word();
  m.function_group.swap(group);
  m.state.swap(state);
}
void deserialize(std::string const& text, Message_get_phase_request& m) {
  Reader r{text, MessageId::kGetPhase, "Message_get_phase_request"};
  require_function_group(r, "Message_get_phase_request");
  m.function_group = r.word();
}
void deserialize(std::string const& text, Message_get_phase_response& m) {
  Reader r{text, MessageId::kGetPhaseResponse, "Message_get_phase_response"};
  std::string state = r.word();
  // Read before either field is stored, so a bad number leaves the message unchanged.
  Function_group_state_transition const transition = r.i32();
  m.state.swap(state);
  m.transition = transition;
}
void deserialize(std::string const& text, Message_get_fg_states_request& m) {
  // The expected id is the one in the caller's object, which must therefore be set before the
  // call.
  Reader r{text, m.id, "Message_get_fg_states_request"};
  m.function_group = r.word();
}
void deserialize(std::string const& text, Message_get_fg_info_response& m) {
  // An empty list is an empty line.
  Reader r{text, MessageId::kGetFunctionGroupInfoResponse, "Message_get_function_group_info_response"};
  // Taking the line first matters for an empty list: word would run on to the end of the text and
  // throw, whereas here the vector is just cleared.
  str_to_vec(m.function_groups, first_word(r.next_line()));
}
void deserialize(std::string const& text, Message_get_fg_states_response& m) {
  Reader r{text, MessageId::kGetFunctionGroupStatesResponse, "Message_get_function_group_states_response"};
  str_to_vec(m.states, first_word(r.next_line()));
}
void deserialize(std::string const& text, Message_get_execution_error_request& m) {
  Reader r{text, MessageId::kGetExecutionError, "Message_get_execution_error_request"};
  // An empty group name has no check of its own and shows up as a stream failure from word.
  m.function_group = r.word();
}
void deserialize(std::string const& text, Message_get_execution_error_response& m) {
  Reader r{text, MessageId::kGetExecutionErrorResponse, "get_execution_error_response"};
  m.execution_error = r.u32();
}
void deserialize(std::string const& text, Message_get_suspend_system_response& m) {
  Reader r{text, MessageId::kSuspendSystemResponse, "Message_get_suspend_system_response"};
  m.result = r.flag();
}
void deserialize(std::string const& text, Message_restart_process_request& m) {
  Reader r{text, MessageId::kRestartProcess, "Message_restart_process_request"};
  m.process_instance = r.word();
}
void deserialize(std::string const& text, Message_stop_process_request& m) {
  Reader r{text, MessageId::kStopProcess, "Message_stop_process_request"};
  m.process_instance = r.word();
}
void deserialize(std::string const& text, Message_process_state_notification& m) {
  Reader r{text, MessageId::kProcessStateNotification, "Message_process_state_notification"};
  // Filled completely before it replaces the caller's message, so a failure in any field changes
  // nothing.
  Message_process_state_notification read;
  read.application_id = r.word();
  // Extracted as unsigned and then converted: 4294967295 in the text becomes -1.
  read.number_1 = static_cast<std::int32_t>(r.u32());
  read.number_2 = r.i32();
  read.number_3 = r.u32();
  read.number_4 = r.u32();
  read.number_5 = r.i64();
  read.number_6 = r.i64();
  read.function_group_state = r.word();
  m = std::move(read);
}
void deserialize(std::string const& text, Message_application_hello& m) {
  Reader r{text, MessageId::kApplicationHello, "Message_application_hello"};
  m.process_name = r.word();
}
void deserialize(std::string const& text, Message_application_report_state& m) {
  Reader r{text, MessageId::kApplicationReportState, "Message_application_report_state"};
  std::uint32_t const n = r.u32();
  auto const state = static_cast<std::uint8_t>(n & 0xFFU);
  // Checked before the conversion to the enum: the low byte has to be 0 or 1. A value of 2 throws,
  // with the number as received in the text, and the message keeps its state.
  if (state > 1) {
    throw Execution_manager_internal_error{
        "deserialize(Message_application_report_state): invalid value for enum ExecutionState: " + std::to_string(n)};
  }
  m.execution_state = static_cast<ExecutionState>(state);
}
void deserialize(std::string const& text, Message_application_report_exit& m) {
  Reader r{text, MessageId::kApplicationReportExit, "Message_application_report_exit"};
  // Consumes the rest of the id's line, which is empty; without it first_text would get that empty
  // string and all fields would shift by one.
  r.line();
  Message_application_report_exit read;
  read.first_text = r.line();
  // A line that is no number throws std::invalid_argument from std::stoul, and one beyond unsigned
  // long throws std::out_of_range.
  read.number = static_cast<std::uint32_t>(std::stoul(r.line()));
  // An empty text still needs its newline: the line may be blank but may not be absent.
  read.second_text = r.line();
  m = std::move(read);
}
void deserialize(std::string const& text, Message_function_group_state_notification& m) {
  Reader r{text, MessageId::kFunctionGroupStateNotification, "Message_function_group_state_notification"};
  Message_function_group_state_notification read;
  read.function_group = r.word();
  read.state = r.word();
  read.number_1 = r.i32();
  read.number_2 = r.u32();
  m = std::move(read);
}
void deserialize(std::string const& text, Supervision_request& m) {
  Reader r{text, MessageId::kSupervisionRequest, "Supervision_request"};
  m.flag = r.flag();
}
void deserialize(std::string const& text, Message_get_fg_info_request const& m) {
  // The temporary exists for its constructor's id check; there are no fields, and whatever follows
  // the id is ignored.
  Reader{text, m.id, "Message_get_fg_info_request"};
}
void deserialize(std::string const& text, Message_get_suspend_system_request const& m) {
  Reader{text, m.id, "Message_get_suspend_system_request"};
}
Supervision_response deserialize(std::string const& text) {
  Reader r{text, MessageId::kSupervisionResponse, "Supervision_response"};
  Supervision_response response;
  // Only 1 means deactivated; 0 and every other number count as not deactivated.
  response.status = r.u32() == 1 ? Deactivation_status::kDeactivated : Deactivation_status::kNotDeactivated;
  return response;
}

// How a failure shows depends on the stream: with failbit exceptions on, as in Reader, it throws;
// otherwise the result is 0 for no number and the largest value for one too big, with failbit set.
std::uint32_t convert_string_to_uint(std::istringstream& stream) {
  std::uint32_t value = 0;
  stream >> value;
  return value;
}

// Fails in the same way as the unsigned reader, except that a number out of range gives the
// nearest limit of int32_t.
std::int32_t convert_string_to_int(std::istringstream& stream) {
  std::int32_t value = 0;
  stream >> value;
  return value;
}

void str_to_vec(std::vector<std::string>& out, std::string const& text) {
  // The text is copied into the stream before the vector is cleared, so it may even refer to an
  // element of that vector.
  std::istringstream in{text};
  out.clear();
  // A closing '%' adds no empty item: "A%B%" gives A and B. An empty piece in between is kept, so
  // "A%%B" gives three items.
  for (std::string item; std::getline(in, item, '%');)
    out.push_back(item);
}

// Appends to the vector and leaves what it already holds, unlike str_to_vec. The text must be
// NUL-terminated.
void char_arr_to_vec(char const* text, std::vector<std::string>& out) {
  if (text == nullptr) throw std::logic_error{"char_arr_to_vec: null text"};
  // Splits at runs of the white space that \s matches: the piece before every run (empty
  // when the text starts with one), then the rest when it is not empty.
  std::string_view const whole{text};
  constexpr std::string_view blanks{" \t\n\v\f\r"};
  std::size_t run = whole.find_first_of(blanks);
  // Without white space the whole text is one piece; an empty text thus adds one empty string.
  if (run == std::string_view::npos) {
    out.emplace_back(whole);
    return;
  }
  std::size_t start = 0;
  while (run != std::string_view::npos) {
    // For " a  b" the first pass adds an empty string and the second adds "a"; "b" is added after
    // the loop.
    out.emplace_back(whole.substr(start, run - start));
    start = whole.find_first_not_of(blanks, run);
    // White space at the end of the text adds no empty piece: "a " gives just "a".
    if (start == std::string_view::npos) return;
    run = whole.find_first_of(blanks, start);
  }
  out.emplace_back(whole.substr(start));
}

}  // namespace ara::exec
