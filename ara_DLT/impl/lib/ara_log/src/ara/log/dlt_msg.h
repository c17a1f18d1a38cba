#pragma once
/// One DLT message under construction: the standard header, for verbose messages the
/// extended header, then the payload, little-endian (LEN, SEID and TMSP big-endian).
///
/// A message is used by one thread at a time, under its sink's lock. Every append keeps the
/// record within 65535 bytes and 255 arguments: an argument that does not fit is dropped
/// whole, and so are all arguments after it.

#include <cstdint>
#include <string>
#include <vector>

#include "ara/log/common.h"
#include "tovo/core/flavour.h"

namespace ara::log {

/// The standard header's HTYP byte.
struct Header_type {
  std::uint8_t use_extended_header;
  std::uint8_t msb_first;
  std::uint8_t with_ecu_id;
  std::uint8_t with_session_id;
  std::uint8_t with_timestamp;
  std::uint64_t version;

  std::uint8_t GetEncodedInformation() const noexcept;
};

/// The extended header's MSIN byte.
struct Msg_info {
  std::uint8_t verbose;
  std::uint8_t message_type;
  std::uint8_t message_type_info;

  std::uint8_t GetEncodedInformation() const noexcept;
};

ORVA_FLAVOUR_NAMESPACE {
  /// Gives the messages begun from now on this process's id as session id; for a child
  /// after fork, while it runs alone. In the flavour's namespace, since each flavour keeps
  /// a header of its own.
  void renew_session_id() noexcept;
}  // ORVA_FLAVOUR_NAMESPACE

class Dlt_msg {
 public:
  static constexpr unsigned short kMaxDataLength = 1390;
  static constexpr std::size_t kMaxMessageLength = 65535;
  static constexpr std::uint8_t kMaxArguments = 255;
  /// The bytes a message has room for when it is made.
  static constexpr std::size_t kReservedLength = 128;

  /// A verbose log message.
  Dlt_msg(LogLevel const& level, unsigned int const& contextId, std::string const& appId, std::string const& ecuId);
  /// A verbose application trace message.
  Dlt_msg(TraceType const& type, unsigned int const& contextId, std::string const& appId, std::string const& ecuId);
  /// A non-verbose message: no extended header, the payload starts with the message id.
  Dlt_msg(unsigned int const& messageId, std::string const& ecuId);

  /// Empties the message and starts it again as a constructor would, keeping its buffer.
  void reset(LogLevel const& level, unsigned int const& contextId, std::string const& appId, std::string const& ecuId);
  void reset(TraceType const& type, unsigned int const& contextId, std::string const& appId, std::string const& ecuId);
  void reset(unsigned int const& messageId, std::string const& ecuId);

  template <class T>
  void add_dlt_payload_integer(T const& value, std::uint8_t coding);
  void add_dlt_payload_string(char const* text, unsigned long length);
  void add_dlt_payload_raw(void const* data, unsigned short length);
  void add_dlt_payload_bool_attr(bool const& value, char const* name);
  void add_dlt_payload_string_attr(char const* text, unsigned long length, char const* name);
  void add_dlt_payload_raw_attr(void const* data, unsigned short length, char const* name);
  /// A signed, floating-point or bool argument (verbose only).
  template <class T>
  void add_dlt_payload_value(T const& value, std::uint8_t coding);
  /// A named numeric argument with name and unit (counted in every message).
  template <class T>
  void add_dlt_payload_value_attr(T const& value, char const* name, char const* unit);
  void add_msg_id(unsigned int messageId);

  /// Patches MCNT, LEN, NOAR and TMSP; the message is then complete.
  void finish_dlt_log(unsigned char const& counter);

  /// The message's bytes; complete after finish_dlt_log.
  std::vector<std::uint8_t>& get_dlt_msg_buffer() noexcept;
  /// The first of the message's get_dlt_msg_length() bytes, without trimming the buffer.
  std::uint8_t const* data() const noexcept { return buffer_.data(); }
  std::size_t get_dlt_msg_length() const noexcept { return used_; }
  std::uint8_t argument_count() const noexcept { return argument_count_; }

 private:
  bool has_extended_header() const noexcept { return header_type_.use_extended_header != 0; }
  /// Whether an argument of `size` more bytes fits; a refusal closes the message to
  /// further arguments, so that none after a dropped one is kept.
  bool fits(std::size_t size, bool counted) noexcept;
  template <class T>
  void set_type_info(std::uint8_t coding, bool variable_info);
  void add_variable_info(char const* name, char const* unit);
  void add_variable_info(char const* name);
  void set_multibyte_data(void const* data, unsigned short length, unsigned short max);
  void make_room(std::size_t size);
  void append_bytes(void const* data, std::size_t size);
  void append_byte(std::uint8_t byte);
  template <class T>
  void append_le(T value);
  void add_dlt_standard_header();
  void add_dlt_extended_header();
  void start_verbose(std::uint8_t message_type, std::uint8_t info, unsigned int contextId, std::string const& appId,
                     std::string const& ecuId);
  void update_mcnt(unsigned char counter) noexcept;
  void update_msg_length_and_noar() noexcept;
  void add_msg_time_fields() noexcept;

  Header_type header_type_{};
  std::uint8_t message_counter_{0};
  std::uint16_t message_length_{0};
  std::string ecu_id_;
  std::uint32_t session_id_{0};
  std::uint32_t timestamp_{0};
  std::uint16_t length_position_{2};
  std::uint16_t noar_position_{0};
  std::uint16_t timestamp_position_{0};
  Msg_info msg_info_{};
  std::uint8_t argument_count_{0};
  std::string app_id_;
  std::uint32_t context_id_{0};
  std::vector<std::uint8_t> buffer_ =
      std::vector<std::uint8_t>(kReservedLength);  // sized ahead; `used_` bytes hold the message
  std::size_t used_{0};
  bool closed_{false};
};

}  // namespace ara::log
