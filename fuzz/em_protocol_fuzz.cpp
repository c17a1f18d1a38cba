// Feeds arbitrary bytes, in reads of arbitrary lengths, through the message framing and
// hands every message that comes out to every reader and to the reply classification.
// Anything but a std::exception from them, or a crash, is a finding.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ara/exec/exchange.h"
#include "ara/exec/io/io_wrapper.h"
#include "ara/exec/message_codec.h"
#include "ara/exec/transport.h"

namespace {

/// Serves the input as a series of reads: each read takes a length byte, then that many
/// bytes (a length of 0 means a full 4096-byte read, as far as the input lasts).
class Scripted_reads : public ara::exec::io::Io_wrapper {
 public:
  Scripted_reads(std::uint8_t const* data, std::size_t size) : data_{data}, size_{size} {}
  std::int64_t do_read(int, void* buffer, unsigned long count) override {
    if (position_ >= size_) return 0;
    std::size_t length = data_[position_++];
    if (length == 0) length = count;
    length = std::min({length, static_cast<std::size_t>(count), size_ - position_});
    std::memcpy(buffer, data_ + position_, length);
    position_ += length;
    return static_cast<std::int64_t>(length);
  }
  bool done() const { return position_ >= size_; }

 private:
  std::uint8_t const* data_;
  std::size_t size_;
  std::size_t position_{0};
};

template <class Record>
void read_as(std::string const& message) {
  try {
    Record record{};
    ara::exec::deserialize(message, record);
  } catch (std::exception const&) {
  }
}

void read_all(std::string const& message) {
  using namespace ara::exec;
  read_as<General_error_response>(message);
  read_as<Message_get_state_request>(message);
  read_as<Message_get_state_response>(message);
  read_as<Message_set_state_request>(message);
  read_as<Message_set_state_request_update>(message);
  read_as<Message_get_phase_request>(message);
  read_as<Message_get_phase_response>(message);
  read_as<Message_get_fg_states_request>(message);
  read_as<Message_get_fg_info_response>(message);
  read_as<Message_get_fg_states_response>(message);
  read_as<Message_get_execution_error_request>(message);
  read_as<Message_get_execution_error_response>(message);
  read_as<Message_get_suspend_system_response>(message);
  read_as<Message_restart_process_request>(message);
  read_as<Message_stop_process_request>(message);
  read_as<Message_process_state_notification>(message);
  read_as<Message_application_hello>(message);
  read_as<Message_application_report_state>(message);
  read_as<Message_application_report_exit>(message);
  read_as<Message_function_group_state_notification>(message);
  read_as<Supervision_request>(message);
  try {
    deserialize(message, Message_get_fg_info_request{});
    deserialize(message, Message_get_suspend_system_request{});
  } catch (std::exception const&) {
  }
  try {
    static_cast<void>(deserialize(message));
  } catch (std::exception const&) {
  }
  try {
    std::uint32_t const id = peek_message_id(message);
    exchange_detail::throw_if_error_reply(message, id);
  } catch (std::exception const&) {
  }
  std::vector<std::string> words;
  str_to_vec(words, message);
  char_arr_to_vec(message.c_str(), words);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  constexpr int kFd = 1000;  // never opened: the reads are scripted
  ara::exec::Connection_state state;
  Scripted_reads reads{data, size};
  while (!reads.done()) {
    try {
      ara::exec::Read_result const result = ara::exec::read_available(kFd, reads, state);
      for (std::string const& message : result.messages)
        read_all(message);
    } catch (std::exception const&) {
    }
  }
  return 0;
}
