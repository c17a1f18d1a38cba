#include "ara/log/dlt_msg.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <type_traits>

#include "ara/log/system_interface.h"

namespace ara::log {
namespace {

constexpr std::uint32_t kCodingUtf8 = 0x8000;
constexpr std::uint32_t kCodingHex = 0x10000;
constexpr std::uint32_t kCodingBin = 0x18000;
constexpr std::uint32_t kVariableInfo = 0x800;
constexpr std::uint32_t kTypeString = 0x200;
constexpr std::uint32_t kTypeRaw = 0x400;
constexpr std::uint32_t kTypeBool = 0x11;
constexpr int kMonotonicClock = 1;
constexpr std::uint8_t kTypeLog = 0;
constexpr std::uint8_t kTypeAppTrace = 1;

constexpr std::uint32_t coding_bits(std::uint8_t coding) noexcept {
  switch (coding) {
    case 1:
      return kCodingUtf8;
    case 2:
      return kCodingHex;
    case 3:
      return kCodingBin;
    default:
      return 0;
  }
}

template <class T>
constexpr std::uint32_t base_type_info() noexcept {
  if constexpr (std::is_same_v<T, bool>) {
    return kTypeBool;
  } else if constexpr (std::is_same_v<T, float>) {
    return 0x83;
  } else if constexpr (std::is_same_v<T, double>) {
    return 0x84;
  } else if constexpr (std::is_unsigned_v<T>) {
    return 0x40 + (sizeof(T) == 1 ? 1 : sizeof(T) == 2 ? 2 : sizeof(T) == 4 ? 3 : 4);
  } else {
    return 0x20 + (sizeof(T) == 1 ? 1 : sizeof(T) == 2 ? 2 : sizeof(T) == 4 ? 3 : 4);
  }
}

std::size_t text_length(char const* text) noexcept {
  return text == nullptr ? 0 : strnlen(text, Dlt_msg::kMaxDataLength);
}

/// A kept message mostly gets the ids it had: comparing is cheaper than copying.
void assign(std::string& to, std::string const& from) {
  if (to != from) to = from;
}

std::size_t cut(unsigned long length) noexcept { return std::min<unsigned long>(length, Dlt_msg::kMaxDataLength); }

/// The standard header that every message of the process starts with, built once from the
/// first message. Plain bytes in static storage: usable until the very end of the process.
struct Header_template {
  std::once_flag built;
  std::atomic<bool> ready{false};  // spares the once-flag's call on every later message
  std::uint8_t bytes[16];
  std::uint8_t size;
  std::uint8_t session_position;  // 0 without a session id
  std::uint16_t timestamp_position;
};

void put_session_id(std::uint8_t* at, std::uint32_t id) noexcept {
  for (int shift = 24; shift >= 0; shift -= 8)
    *at++ = static_cast<std::uint8_t>(id >> shift);
}
Header_template header_template;

}  // namespace

ORVA_FLAVOUR_NAMESPACE {
  void renew_session_id() noexcept {
    auto& t = header_template;
    if (t.ready.load(std::memory_order_acquire) && t.session_position != 0) {
      put_session_id(t.bytes + t.session_position, static_cast<std::uint32_t>(sys->getpid()));
    }
  }
}  // ORVA_FLAVOUR_NAMESPACE

std::uint8_t Header_type::GetEncodedInformation() const noexcept {
  return static_cast<std::uint8_t>((use_extended_header & 1U) | (msb_first & 1U) << 1U | (with_ecu_id & 1U) << 2U |
                                   (with_session_id & 1U) << 3U | (with_timestamp & 1U) << 4U | (version & 7U) << 5U);
}

std::uint8_t Msg_info::GetEncodedInformation() const noexcept {
  return static_cast<std::uint8_t>((verbose & 1U) | (message_type & 7U) << 1U | (message_type_info & 15U) << 4U);
}

Dlt_msg::Dlt_msg(LogLevel const& level, unsigned int const& contextId, std::string const& appId,
                 std::string const& ecuId) {
  reset(level, contextId, appId, ecuId);
}

Dlt_msg::Dlt_msg(TraceType const& type, unsigned int const& contextId, std::string const& appId,
                 std::string const& ecuId) {
  reset(type, contextId, appId, ecuId);
}

Dlt_msg::Dlt_msg(unsigned int const& messageId, std::string const& ecuId) { reset(messageId, ecuId); }

void Dlt_msg::reset(LogLevel const& level, unsigned int const& contextId, std::string const& appId,
                    std::string const& ecuId) {
  start_verbose(kTypeLog, static_cast<std::uint8_t>(level), contextId, appId, ecuId);
}

void Dlt_msg::reset(TraceType const& type, unsigned int const& contextId, std::string const& appId,
                    std::string const& ecuId) {
  start_verbose(kTypeAppTrace, static_cast<std::uint8_t>(type), contextId, appId, ecuId);
}

void Dlt_msg::reset(unsigned int const& messageId, std::string const& ecuId) {
  header_type_ = Header_type{0, 0, 1, 1, 1, 1};
  msg_info_ = Msg_info{0, 0, 0};
  assign(ecu_id_, ecuId);
  app_id_.clear();
  context_id_ = 0;
  argument_count_ = 0;
  closed_ = false;
  used_ = 0;
  if (buffer_.size() < kReservedLength) buffer_.resize(kReservedLength);
  add_dlt_standard_header();
  add_msg_id(messageId);
}

void Dlt_msg::start_verbose(std::uint8_t message_type, std::uint8_t info, unsigned int contextId,
                            std::string const& appId, std::string const& ecuId) {
  header_type_ = Header_type{1, 0, 1, 1, 1, 1};
  msg_info_ = Msg_info{1, message_type, info};
  assign(ecu_id_, ecuId);
  assign(app_id_, appId);
  context_id_ = contextId;
  argument_count_ = 0;
  closed_ = false;
  used_ = 0;
  if (buffer_.size() < kReservedLength) buffer_.resize(kReservedLength);
  add_dlt_standard_header();
  add_dlt_extended_header();
}

void Dlt_msg::add_dlt_standard_header() {
  if (!header_template.ready.load(std::memory_order_acquire)) {
    std::call_once(header_template.built, [this] {
      auto& t = header_template;
      std::uint8_t n = 0;
      t.bytes[n++] = header_type_.GetEncodedInformation();
      t.bytes[n++] = 0;  // MCNT
      t.bytes[n++] = 0;  // LEN
      t.bytes[n++] = 0;
      if (header_type_.with_ecu_id != 0) {
        std::string ecu = ecu_id_;
        if (ecu.size() < 4) ecu.append(4 - ecu.size(), '0');
        for (std::size_t i = 0; i < 4; ++i)
          t.bytes[n++] = static_cast<std::uint8_t>(ecu[i]);
      }
      if (header_type_.with_session_id != 0) {
        session_id_ = static_cast<std::uint32_t>(sys->getpid());
        t.session_position = n;
        put_session_id(t.bytes + n, session_id_);
        n = static_cast<std::uint8_t>(n + 4);
      }
      t.timestamp_position = n;
      if (header_type_.with_timestamp != 0) {
        for (int i = 0; i < 4; ++i)
          t.bytes[n++] = 0;
      }
      t.size = n;
      t.ready.store(true, std::memory_order_release);
    });
  }
  length_position_ = 2;
  timestamp_position_ = header_template.timestamp_position;
  // All of the template's bytes in one fixed-size copy; only its size counts.
  make_room(sizeof header_template.bytes);
  std::memcpy(buffer_.data() + used_, header_template.bytes, sizeof header_template.bytes);
  used_ += header_template.size;
  buffer_[0] = header_type_.GetEncodedInformation();
}

void Dlt_msg::add_dlt_extended_header() {
  std::uint8_t header[10]{msg_info_.GetEncodedInformation()};  // MSIN, NOAR 0, APID zero-padded, CTID
  std::memcpy(header + 2, app_id_.data(), std::min<std::size_t>(app_id_.size(), 4));
  std::memcpy(header + 6, &context_id_, sizeof context_id_);
  noar_position_ = static_cast<std::uint16_t>(used_ + 1);
  append_bytes(header, sizeof header);
}

bool Dlt_msg::fits(std::size_t size, bool counted) noexcept {
  if (closed_ || used_ + size > kMaxMessageLength ||
      (counted && has_extended_header() && argument_count_ == kMaxArguments)) {
    closed_ = true;
    return false;
  }
  if (counted && argument_count_ < kMaxArguments) ++argument_count_;
  return true;
}

void Dlt_msg::make_room(std::size_t size) {
  if (used_ + size > buffer_.size()) buffer_.resize(std::max(buffer_.size() * 2, used_ + size));
}

void Dlt_msg::append_bytes(void const* data, std::size_t size) {
  make_room(size);
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void Dlt_msg::append_byte(std::uint8_t byte) {
  make_room(1);
  buffer_[used_++] = byte;
}

std::vector<std::uint8_t>& Dlt_msg::get_dlt_msg_buffer() noexcept {
  buffer_.resize(used_);  // only ever shrinks: the bytes of the message stay
  return buffer_;
}

template <class T>
void Dlt_msg::append_le(T value) {
  append_bytes(&value, sizeof(T));  // the targets are little-endian, as the payload
}

template <class T>
void Dlt_msg::set_type_info(std::uint8_t coding, bool variable_info) {
  append_le<std::uint32_t>(base_type_info<T>() + coding_bits(coding) + (variable_info ? kVariableInfo : 0));
}

void Dlt_msg::set_multibyte_data(void const* data, unsigned short length, unsigned short max) {
  auto const n = std::min(length, max);
  if (data == nullptr || n == 0) return;
  append_bytes(data, n);
}

void Dlt_msg::add_variable_info(char const* name, char const* unit) {
  auto const name_length = text_length(name);
  auto const unit_length = text_length(unit);
  append_le(static_cast<std::uint16_t>(name_length + 1));
  append_le(static_cast<std::uint16_t>(unit_length + 1));
  set_multibyte_data(name, static_cast<unsigned short>(name_length), kMaxDataLength);
  append_byte(0);
  set_multibyte_data(unit, static_cast<unsigned short>(unit_length), kMaxDataLength);
  append_byte(0);
}

void Dlt_msg::add_variable_info(char const* name) {
  auto const name_length = text_length(name);
  append_le(static_cast<std::uint16_t>(name_length + 1));
  set_multibyte_data(name, static_cast<unsigned short>(name_length), kMaxDataLength);
  append_byte(0);
}

template <class T>
void Dlt_msg::add_dlt_payload_integer(T const& value, std::uint8_t coding) {
  bool const typed = has_extended_header();
  if (!fits((typed ? 4 : 0) + sizeof(T), typed)) return;
  if (typed) set_type_info<T>(coding, false);
  append_le(value);
}

template <class T>
void Dlt_msg::add_dlt_payload_value(T const& value, std::uint8_t coding) {
  bool const typed = has_extended_header();
  if (!fits((typed ? 4 : 0) + sizeof(T), typed)) return;
  if (typed) set_type_info<T>(coding, false);
  if constexpr (std::is_same_v<T, bool>) {
    append_byte(value ? 1 : 0);
  } else {
    append_le(value);
  }
}

template <class T>
void Dlt_msg::add_dlt_payload_value_attr(T const& value, char const* name, char const* unit) {
  if (!fits(4 + 4 + text_length(name) + 1 + text_length(unit) + 1 + sizeof(T), true)) return;
  set_type_info<T>(0, true);
  add_variable_info(name, unit);
  append_le(value);
}

void Dlt_msg::add_dlt_payload_string(char const* text, unsigned long length) {
  bool const typed = has_extended_header();
  auto const n = cut(length);
  if (!fits((typed ? 4 : 0) + 2 + n + 1, typed)) return;
  if (typed) append_le<std::uint32_t>(kTypeString + kCodingUtf8);
  append_le(static_cast<std::uint16_t>(n + 1));
  set_multibyte_data(text, static_cast<unsigned short>(n), kMaxDataLength);
  append_byte(0);
}

void Dlt_msg::add_dlt_payload_raw(void const* data, unsigned short length) {
  auto const n = data == nullptr ? 0 : cut(length);
  if (!fits(4 + 2 + n, true)) return;
  append_le<std::uint32_t>(kTypeRaw + kCodingUtf8);
  append_le(static_cast<std::uint16_t>(n));
  set_multibyte_data(data, static_cast<unsigned short>(n), kMaxDataLength);
}

void Dlt_msg::add_dlt_payload_bool_attr(bool const& value, char const* name) {
  if (!fits(4 + 2 + text_length(name) + 1 + 1, true)) return;
  append_le<std::uint32_t>(kTypeBool + kVariableInfo);
  add_variable_info(name);
  append_byte(value ? 1 : 0);
}

void Dlt_msg::add_dlt_payload_string_attr(char const* text, unsigned long length, char const* name) {
  auto const n = cut(length);
  if (!fits(4 + 2 + 2 + text_length(name) + 1 + n + 1, true)) return;
  append_le<std::uint32_t>(kTypeString + kVariableInfo);
  append_le(static_cast<std::uint16_t>(n + 1));
  add_variable_info(name);
  set_multibyte_data(text, static_cast<unsigned short>(n), kMaxDataLength);
  append_byte(0);
}

void Dlt_msg::add_dlt_payload_raw_attr(void const* data, unsigned short length, char const* name) {
  auto const n = data == nullptr ? 0 : cut(length);
  if (!fits(4 + 2 + 2 + text_length(name) + 1 + n, true)) return;
  append_le<std::uint32_t>(kTypeRaw + kVariableInfo);
  append_le(static_cast<std::uint16_t>(n));
  add_variable_info(name);
  set_multibyte_data(data, static_cast<unsigned short>(n), kMaxDataLength);
}

void Dlt_msg::add_msg_id(unsigned int messageId) { append_le<std::uint32_t>(messageId); }

void Dlt_msg::finish_dlt_log(unsigned char const& counter) {
  update_mcnt(counter);
  update_msg_length_and_noar();
  add_msg_time_fields();
}

void Dlt_msg::update_mcnt(unsigned char counter) noexcept {
  message_counter_ = counter;
  buffer_[length_position_ - 1] = counter;
}

void Dlt_msg::update_msg_length_and_noar() noexcept {
  message_length_ = static_cast<std::uint16_t>(used_);
  buffer_[length_position_] = static_cast<std::uint8_t>(message_length_ >> 8U);
  buffer_[length_position_ + 1] = static_cast<std::uint8_t>(message_length_ & 0xFFU);
  if (has_extended_header()) buffer_[noar_position_] = argument_count_;
}

void Dlt_msg::add_msg_time_fields() noexcept {
  if (header_type_.with_timestamp == 0) return;
  timespec now{};
  timestamp_ = 0;
  if (sys->clock_gettime(kMonotonicClock, &now) == 0) {
    timestamp_ = static_cast<std::uint32_t>(now.tv_sec) * 10000U + static_cast<std::uint32_t>(now.tv_nsec / 100000);
  }
  for (int i = 0; i < 4; ++i) {
    buffer_[timestamp_position_ + i] = static_cast<std::uint8_t>(timestamp_ >> (24 - 8 * i));
  }
}

#define ORVA_DLT_INSTANTIATE(T)                                            \
  template void Dlt_msg::add_dlt_payload_value<T>(T const&, std::uint8_t); \
  template void Dlt_msg::add_dlt_payload_value_attr<T>(T const&, char const*, char const*)
ORVA_DLT_INSTANTIATE(std::uint8_t);
ORVA_DLT_INSTANTIATE(std::uint16_t);
ORVA_DLT_INSTANTIATE(std::uint32_t);
ORVA_DLT_INSTANTIATE(std::uint64_t);
ORVA_DLT_INSTANTIATE(std::int8_t);
ORVA_DLT_INSTANTIATE(std::int16_t);
ORVA_DLT_INSTANTIATE(std::int32_t);
ORVA_DLT_INSTANTIATE(std::int64_t);
ORVA_DLT_INSTANTIATE(float);
ORVA_DLT_INSTANTIATE(double);
#undef ORVA_DLT_INSTANTIATE
template void Dlt_msg::add_dlt_payload_value<bool>(bool const&, std::uint8_t);
template void Dlt_msg::add_dlt_payload_integer<std::uint8_t>(std::uint8_t const&, std::uint8_t);
template void Dlt_msg::add_dlt_payload_integer<std::uint16_t>(std::uint16_t const&, std::uint8_t);
template void Dlt_msg::add_dlt_payload_integer<std::uint32_t>(std::uint32_t const&, std::uint8_t);
template void Dlt_msg::add_dlt_payload_integer<std::uint64_t>(std::uint64_t const&, std::uint8_t);

namespace {
System system_calls;
}  // namespace
System_interface* sys = &system_calls;

int System::clock_gettime(int clockId, timespec* result) { return ::clock_gettime(clockId, result); }
pid_t System::getpid() { return ::getpid(); }

}  // namespace ara::log
