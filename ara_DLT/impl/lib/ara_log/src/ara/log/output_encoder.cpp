/*
 * Collects log calls into Dlt_msg objects, one per open handle, held in messages_. A start call
 * either builds a message for the handle or resets a kept one, and each value call passes add() a
 * small function that puts one argument into that message. The type of the value and the method
 * chosen decide which payload call is used, so nothing is turned into text here. Modeled messages
 * take a separate start when they are non-verbose.
 */
#include "ara/log/output_encoder.h"

#include <algorithm>
#include <cstring>

namespace ara::log {
namespace {

/// A span's size as the 16 bits of a raw argument; a larger span is cut like a long one.
unsigned short raw_size(OutputBase::Span_bytes const& span) noexcept {
  auto const size = static_cast<std::size_t>(span.size());
  // The limit is applied before the narrowing. The other way round, a span of 65537 bytes would
  // wrap to a size of 1.
  return static_cast<unsigned short>(std::min<std::size_t>(size, Dlt_msg::kMaxDataLength));
}

}  // namespace

ORVA_FLAVOUR_NAMESPACE {
  bool OutputEncoder::log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) {
    auto const& app = app_id_;
    // The first function builds a new message, the second refills a kept one. Both have to pass
    // the same fields, or a reused message would differ from a new one. They capture by reference
    // and are therefore valid only during this call.
    messages_.start(
        handle,
        [&] {
          return Dlt_msg{level, contextId, app, ecu_id()};
        },
        [&](Dlt_msg& kept) { kept.reset(level, contextId, app, ecu_id()); });
    // Always true: no level is checked at this point.
    return true;
  }

  bool OutputEncoder::log_start(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) {
    auto const& app = app_id_;
    // Same scheme as for a log level; the TraceType argument selects the other constructor and
    // reset.
    messages_.start(
        handle,
        [&] {
          return Dlt_msg{type, contextId, app, ecu_id()};
        },
        [&](Dlt_msg& kept) { kept.reset(type, contextId, app, ecu_id()); });
    return true;
  }

  bool OutputEncoder::start_non_verbose(std::uint32_t handle, std::uint32_t messageId) {
    // A non-verbose message is started from its message id and the ECU id alone; application,
    // context and level are not passed on.
    messages_.start(
        handle,
        [&] {
          return Dlt_msg{messageId, ecu_id()};
        },
        [&](Dlt_msg& kept) { kept.reset(messageId, ecu_id()); });
    return true;
  }

  bool OutputEncoder::log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                        LogLevel const& level, std::uint32_t const& messageId,
                                        std::string const& /*name*/, bool const& nonVerbose) {
    // With nonVerbose set, context and level go unused; without it, the message id does. The name
    // is not encoded in either case.
    return nonVerbose ? start_non_verbose(handle, messageId) : log_start(contextId, handle, level);
  }

  bool OutputEncoder::log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                        TraceType const& type, std::uint32_t const& messageId,
                                        std::string const& /*name*/, bool const& nonVerbose) {
    // The same choice for trace messages, with the type in place of the level.
    return nonVerbose ? start_non_verbose(handle, messageId) : log_start(contextId, handle, type);
  }

  bool OutputEncoder::is_logstream_enabled(std::uint32_t const& handle) { return messages_.contains(handle); }

  void OutputEncoder::log_bool(std::uint32_t const& h, bool const& v) {
    // The pattern of all value methods: the function runs on the message of handle `h` and
    // captures the value by reference, so it must not be kept beyond the call.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 0); });
  }
  void OutputEncoder::log_uint8(std::uint32_t const& h, std::uint8_t const& v) {
    // Unsigned integers go through add_dlt_payload_integer, whose second argument tells the plain,
    // hex and binary forms apart.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 0); });
  }
  void OutputEncoder::log_uint16(std::uint32_t const& h, std::uint16_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 0); });
  }
  void OutputEncoder::log_uint32(std::uint32_t const& h, std::uint32_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 0); });
  }
  void OutputEncoder::log_uint64(std::uint32_t const& h, std::uint64_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 0); });
  }
  void OutputEncoder::log_hex8(std::uint32_t const& h, std::uint8_t const& v) {
    // Differs from log_uint8 only in the second argument, 2 instead of 0; the value itself is
    // passed unchanged.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 2); });
  }
  void OutputEncoder::log_hex16(std::uint32_t const& h, std::uint16_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 2); });
  }
  void OutputEncoder::log_hex32(std::uint32_t const& h, std::uint32_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 2); });
  }
  void OutputEncoder::log_hex64(std::uint32_t const& h, std::uint64_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 2); });
  }
  void OutputEncoder::log_bin8(std::uint32_t const& h, std::uint8_t const& v) {
    // The binary forms pass 3 where the hex forms pass 2.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 3); });
  }
  void OutputEncoder::log_bin16(std::uint32_t const& h, std::uint16_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_integer(v, 3); });
  }
  void OutputEncoder::log_int8(std::uint32_t const& h, std::int8_t const& v) {
    // Signed integers use add_dlt_payload_value, the call that log_bool uses, and have no hex or
    // binary form.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 0); });
  }
  void OutputEncoder::log_int16(std::uint32_t const& h, std::int16_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 0); });
  }
  void OutputEncoder::log_int32(std::uint32_t const& h, std::int32_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 0); });
  }
  void OutputEncoder::log_int64(std::uint32_t const& h, std::int64_t const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 0); });
  }
  void OutputEncoder::log_float(std::uint32_t const& h, float const& v) {
    // Floating-point values share that call but pass 1 where the signed integers pass 0. A float
    // is not widened to double first, unlike in the console sink.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 1); });
  }
  void OutputEncoder::log_double(std::uint32_t const& h, double const& v) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value(v, 1); });
  }

  void OutputEncoder::log_utf8_string(std::uint32_t const& h, char const* value) {
    // A null string adds no argument; the test comes first because strnlen must not be given null.
    if (value == nullptr) return;
    // strnlen stops at kMaxDataLength, so a very long string is not scanned to its end and the
    // length passed on never exceeds that limit.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_string(value, strnlen(value, Dlt_msg::kMaxDataLength)); });
  }
  void OutputEncoder::log_stringview(std::uint32_t const& h, core::StringView const& v) {
    // A null view is passed on with length 0, whatever size it claims, so the call for the
    // argument is still made.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_string(v.data(), v.data() == nullptr ? 0 : v.size()); });
  }
  void OutputEncoder::log_rawbuffer(std::uint32_t const& h, void const* data, std::uint16_t size) {
    // The size already arrives as 16 bits, so it needs no raw_size as a span does.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_raw(data, size); });
  }
  void OutputEncoder::log_spanbyte(std::uint32_t const& h, Span_bytes v) {
    // Copying the span into `v` copies the view and not the bytes; raw_size brings its length down
    // to what a raw argument can hold.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_raw(v.data(), raw_size(v)); });
  }

  void OutputEncoder::log_bool_attr(std::uint32_t const& h, bool const& v, char const* name) {
    // A bool takes a name but no unit, so it has a payload call of its own.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_bool_attr(v, name); });
  }
  void OutputEncoder::log_uint8_attr(std::uint32_t const& h, std::uint8_t const& v, char const* n, char const* u) {
    // All the numeric attribute forms make this same call and differ only in the type of `v`;
    // there is no format argument as in the plain forms.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_uint16_attr(std::uint32_t const& h, std::uint16_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_uint32_attr(std::uint32_t const& h, std::uint32_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_uint64_attr(std::uint32_t const& h, std::uint64_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_int8_attr(std::uint32_t const& h, std::int8_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_int16_attr(std::uint32_t const& h, std::int16_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_int32_attr(std::uint32_t const& h, std::int32_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_int64_attr(std::uint32_t const& h, std::int64_t const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_float_attr(std::uint32_t const& h, float const& v, char const* n, char const* u) {
    // Floating-point values need no separate branch here: the same call takes them with name and
    // unit.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_double_attr(std::uint32_t const& h, double const& v, char const* n, char const* u) {
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_value_attr(v, n, u); });
  }
  void OutputEncoder::log_utf8_string_attr(std::uint32_t const& h, char const* value, char const* name) {
    // A null value drops the whole argument, its name included.
    if (value == nullptr) return;
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_string_attr(value, strnlen(value, Dlt_msg::kMaxDataLength), name); });
  }
  void OutputEncoder::log_stringview_attr(std::uint32_t const& h, core::StringView const& v, char const* name) {
    // Unlike a null C string, a null view still makes the call, with length 0 and the name.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_string_attr(v.data(), v.data() == nullptr ? 0 : v.size(), name); });
  }
  void OutputEncoder::log_spanbyte_attr(std::uint32_t const& h, Span_bytes const& v, char const* name) {
    // The size passes through raw_size as in log_spanbyte, so both forms cut a large span at the
    // same length.
    add(h, [&](Dlt_msg& m) { m.add_dlt_payload_raw_attr(v.data(), raw_size(v), name); });
  }
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::log
