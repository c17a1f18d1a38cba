/*
 * Renders log messages as text, one growing line per message handle, and prints each when its
 * message finishes. A start call creates the line with application id, context id, process id and
 * level or trace word, then opens a bracket; argument calls add text and a space; log_finish
 * closes the bracket, puts time and counter in front and hands the line to log_finish_print. The
 * lines, application id, counter and closed flag are shared by all callers under mutex_. An
 * argument for a handle with no open line is dropped, so a start has to come first.
 */
#include "ara/log/output_console.h"

#include <unistd.h>

#include <array>
#include <charconv>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "ara/log/fd_io.h"

namespace ara::log {
namespace {

// Indexed by the numeric value of a LogLevel, so the order here has to follow the enumerators.
constexpr std::array<char const*, 7> kLevelNames{"off", "fatal", "error", "warn", "info", "debug", "verbose"};
// Indexed by the numeric value of a TraceType in the same way.
constexpr std::array<char const*, 6> kTraceNames{"off", "vari", "f_in", "f_out", "state", "rte"};

// A value past the table gives an empty string rather than a read out of bounds: 7 with the seven
// level names yields "", which pad_right then turns into a blank column.
template <std::size_t N>
char const* name_of(std::array<char const*, N> const& names, std::uint8_t value) noexcept {
  return value < N ? names[value] : "";
}

// Pads to a minimum width and never cuts: "off" at width 7 gets four spaces, "verbose" gets none,
// and a longer text pushes the later columns right. The width counts bytes, not characters.
void pad_right(std::string& out, char const* text, std::size_t width) {
  std::size_t const before = out.size();
  out += text;
  std::size_t const written = out.size() - before;
  if (written < width) out.append(width - written, ' ');
}

// Hexadecimal and binary keep leading zeros, so the width depends on the type and not on the
// value. The prefix appears only when `first` is set, which lets several calls run together into
// one long number.
template <class T>
std::string format_number(T const& value, ConsoleFormat format, bool first) {
  using Unsigned = std::make_unsigned_t<T>;
  std::string text;
  switch (format) {
    case ConsoleFormat::kHexadecimal: {
      static constexpr char kDigits[] = "0123456789abcdef";
      if (first) text = "0x";
      auto const v = static_cast<Unsigned>(value);
      // Walks from the highest four bits down to the lowest: for a uint8_t the shifts are 4 and 0,
      // so 10 becomes "0x0a"; a uint16_t starts at 12 and gives "0x000a".
      for (int shift = static_cast<int>(sizeof(T) * 8) - 4; shift >= 0; shift -= 4) {
        text += kDigits[(v >> static_cast<unsigned>(shift)) & 0xFU];
      }
      break;
    }
    case ConsoleFormat::kBinary: {
      if (first) text = "0b";
      auto const v = static_cast<Unsigned>(value);
      // One character per bit, highest first: 5 as a uint8_t gives "0b00000101".
      for (int bit = static_cast<int>(sizeof(T) * 8) - 1; bit >= 0; --bit) {
        text += ((v >> static_cast<unsigned>(bit)) & 1U) != 0 ? '1' : '0';
      }
      break;
    }
    case ConsoleFormat::kDecimal:
      // The 8-bit types are promoted to int here, so 65 prints as "65" and not as the character A.
      text = std::to_string(value);
      break;
  }
  return text;
}

/// `value` in fixed notation with `decimals` decimals and a decimal point, as "%f" prints it
/// in the C locale, whatever the locale of the process.
std::string format_fixed(double value, int decimals) {
  // Large enough for the longest case used here: the greatest double has 309 digits before the
  // point, and sign, point and six decimals bring that to 317. to_chars writes no terminating
  // zero, hence the string is built from the range up to `end`.
  char text[512];
  auto const [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return error == std::errc{} ? std::string(text, end) : std::string{};
}

std::string format_double(double value) { return format_fixed(value, 6); }

// Quoted hex with an apostrophe between bytes: 0x01 0xAB becomes "01'ab" inside double quotes.
std::string format_span(OutputBase::Span_bytes const& span) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text{"\""};
  for (auto const byte : span) {
    auto const b = static_cast<unsigned>(byte);
    // The opening quote alone makes the size 1, so a greater size means a byte has already been
    // written and a separator is due.
    if (text.size() > 1) text += '\'';
    text += kDigits[b >> 4U];
    text += kDigits[b & 0xFU];
  }
  text += '"';
  return text;
}

}  // namespace

ORVA_FLAVOUR_NAMESPACE {
  bool OutputConsole::register_app(std::string const& appId, std::string const& /*description*/) {
    // AddHeader reads app_id_ under the same mutex. Lines already started keep the id they were
    // given.
    std::lock_guard<std::mutex> lock{mutex_};
    app_id_ = appId;
    return true;
  }

  void OutputConsole::set_app_identifier(std::string const& /*appId*/) {}
  void OutputConsole::init() {}
  bool OutputConsole::init_file(std::string /*path*/) { return true; }
  bool OutputConsole::enable_local_print() { return true; }
  void OutputConsole::disable_remote() {}

  void OutputConsole::close() {
    // log_finish holds this mutex through its write, so no finish is in the middle of printing
    // once close returns.
    std::lock_guard<std::mutex> lock{mutex_};
    closed_ = true;
  }

  void OutputConsole::withdraw(std::uint32_t handle) {
    std::lock_guard<std::mutex> lock{mutex_};
    // Erasing a handle that has no line does nothing, so withdrawing twice is harmless.
    lines_.erase(handle);
  }

  bool OutputConsole::is_logstream_enabled(std::uint32_t const& handle) {
    std::lock_guard<std::mutex> lock{mutex_};
    // True from the start of a message until its finish or withdrawal; the log level plays no
    // part.
    return lines_.count(handle) != 0;
  }

  void OutputConsole::AddHeader(std::uint32_t const& handle, std::uint32_t const& contextId) {
    // The fifth byte stays zero and terminates the text. The id is copied in memory order, and
    // pad_right stops at its first zero byte, so shorter ids work too.
    char id[5]{};
    std::memcpy(id, &contextId, 4);
    // Asked anew for each message, so a forked child prints its own process id. This is done
    // before locking to keep the locked part short.
    std::string const pid = std::to_string(::getpid());
    std::lock_guard<std::mutex> lock{mutex_};
    // Creates the line or takes over the one already under this handle; clear() then drops the
    // text of a message that was never finished.
    std::string& line = lines_[handle];
    line.clear();
    // Application "APP", context "CTX1" and process 42 give "APP  CTX1 42 ". An application id
    // over four bytes is kept whole.
    pad_right(line, app_id_.c_str(), 4);
    line += ' ';
    pad_right(line, id, 4);
    line += ' ';
    line += pid;
    line += ' ';
  }

  void OutputConsole::AddLogLevel(std::uint32_t const& handle, LogLevel const& level) {
    std::lock_guard<std::mutex> lock{mutex_};
    // AddHeader released the mutex before this call, so the line may have been finished or
    // withdrawn meanwhile. Using find instead of operator[] avoids bringing it back without a
    // header.
    auto it = lines_.find(handle);
    if (it == lines_.end()) return;
    pad_right(it->second, name_of(kLevelNames, static_cast<std::uint8_t>(level)), 7);
    // This bracket is what log_finish looks for to recognise a message without arguments. Level
    // info gives "info", three spaces of padding and then " [".
    it->second += " [";
  }

  void OutputConsole::AddTraceStatus(std::uint32_t const& handle, TraceType const& type) {
    std::lock_guard<std::mutex> lock{mutex_};
    auto it = lines_.find(handle);
    if (it == lines_.end()) return;
    pad_right(it->second, name_of(kTraceNames, static_cast<std::uint8_t>(type)), 7);
    it->second += " [";
  }

  void OutputConsole::AddMsgIdAndName(std::uint32_t const& handle, std::uint32_t const& messageId,
                                      std::string const& name) {
    // append adds its own space after the one in the text, so id 7 named door gives "MsgId
    // 7(door):" and two spaces. The text lands inside the bracket, ahead of the arguments.
    append(handle, "MsgId " + std::to_string(messageId) + "(" + name + "): ");
  }

  void OutputConsole::AddMsgTimeFields(std::string & line) {
    // Does not lock: log_finish already holds mutex_, which guards counter_ and cannot be taken
    // twice by one thread. Three digits, a space and the terminator need five of the eight bytes.
    char counter[8];
    std::snprintf(counter, sizeof counter, "%03u ", static_cast<unsigned>(counter_));
    ++counter_;
    // A monotonic clock, not the time of day; it is read when the message finishes, not when it
    // starts.
    double const seconds = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::string time = format_fixed(seconds, 4);
    // Left-aligned in twelve places: 12.5 seconds becomes "12.5000" and five spaces. Longer times
    // are not cut.
    if (time.size() < 12) time.append(12 - time.size(), ' ');
    time += ' ';
    line.insert(0, time + counter);
  }

  void OutputConsole::AddArgNameAttr(std::uint32_t const& handle, char const* name) {
    // The name goes in as an argument of its own, so it is followed by a space: "speed: " and then
    // the value. A null name adds nothing.
    if (name != nullptr) log_utf8_string(handle, (std::string{name} + ":").c_str());
  }

  void OutputConsole::AddArgUnitAttr(std::uint32_t const& handle, char const* unit) {
    if (unit != nullptr) log_utf8_string(handle, unit);
  }

  void OutputConsole::append(std::uint32_t handle, std::string const& text) {
    std::lock_guard<std::mutex> lock{mutex_};
    auto it = lines_.find(handle);
    if (it == lines_.end()) return;
    it->second += text;
    // Each argument ends in exactly this space; log_finish relies on it when it places the closing
    // bracket.
    it->second += ' ';
  }

  template <class T>
  void OutputConsole::LogDataFormat(std::uint32_t const& handle, T const& value, ConsoleFormat format, bool first,
                                    bool last) {
    // Formatting happens outside the lock, so other threads wait only for the short append.
    std::string const text = format_number(value, format, first);
    std::lock_guard<std::mutex> lock{mutex_};
    auto it = lines_.find(handle);
    if (it == lines_.end()) return;
    it->second += text;
    // Without `last` no space follows, so the next piece joins on directly, as log_rawbuffer
    // needs.
    if (last) it->second += ' ';
  }

  bool OutputConsole::log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) {
    // The order matters: AddHeader creates the line, and AddLogLevel does nothing when there is
    // none.
    AddHeader(handle, contextId);
    AddLogLevel(handle, level);
    return true;
  }

  bool OutputConsole::log_start(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) {
    AddHeader(handle, contextId);
    AddTraceStatus(handle, type);
    return true;
  }

  bool OutputConsole::log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                        LogLevel const& level, std::uint32_t const& messageId, std::string const& name,
                                        bool const& /*nonVerbose*/) {
    // The non-verbose flag has no effect here; the text always carries header, message id and
    // name.
    AddHeader(handle, contextId);
    AddLogLevel(handle, level);
    AddMsgIdAndName(handle, messageId, name);
    return true;
  }

  bool OutputConsole::log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                        TraceType const& type, std::uint32_t const& messageId, std::string const& name,
                                        bool const& /*nonVerbose*/) {
    AddHeader(handle, contextId);
    AddTraceStatus(handle, type);
    AddMsgIdAndName(handle, messageId, name);
    return true;
  }

  void OutputConsole::log_finish(std::uint32_t const& handle) {
    std::lock_guard<std::mutex> lock{mutex_};
    // Taking the node out of the map closes the handle, while the text stays alive in `node` until
    // the return. A second finish finds no node and prints nothing.
    auto node = lines_.extract(handle);
    if (node.empty()) return;
    std::string& line = node.mapped();
    // Without arguments the line ends in the open bracket and becomes "[]". Otherwise the last
    // character is an argument's trailing space and the bracket goes before it: "[42 " becomes
    // "[42] ".
    if (!line.empty() && line.back() == '[') {
      line += ']';
    } else if (!line.empty()) {
      line.insert(line.size() - 1, "]");
    }
    AddMsgTimeFields(line);
    // A closed sink still removes the line and uses up a counter value. mutex_ is held during the
    // print, so an override of log_finish_print must not call methods of this sink that lock it.
    if (!closed_) log_finish_print(line);
  }

  // Straight to the descriptor: a stream that met one interrupted or refused write would
  // stay failed and print nothing more. What the application printed before goes first.
  void OutputConsole::log_finish_print(std::string const& line) {
    // Text and newline are joined first so that they leave in a single write_all call.
    std::string text;
    text.reserve(line.size() + 1);
    text += line;
    text += '\n';
    std::fflush(stdout);
    write_all(STDOUT_FILENO, text.data(), text.size());
  }

  void OutputConsole::log_bool(std::uint32_t const& handle, bool const& value) {
    append(handle, value ? "true" : "false");
  }
  void OutputConsole::log_uint8(std::uint32_t const& h, std::uint8_t const& v) {
    // A plain number is a whole argument in one call, hence both `first` and `last` are true.
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_uint16(std::uint32_t const& h, std::uint16_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_uint32(std::uint32_t const& h, std::uint32_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_uint64(std::uint32_t const& h, std::uint64_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_int8(std::uint32_t const& h, std::int8_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_int16(std::uint32_t const& h, std::int16_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_int32(std::uint32_t const& h, std::int32_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_int64(std::uint32_t const& h, std::int64_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kDecimal, true, true);
  }
  void OutputConsole::log_hex8(std::uint32_t const& h, std::uint8_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kHexadecimal, true, true);
  }
  void OutputConsole::log_hex16(std::uint32_t const& h, std::uint16_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kHexadecimal, true, true);
  }
  void OutputConsole::log_hex32(std::uint32_t const& h, std::uint32_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kHexadecimal, true, true);
  }
  void OutputConsole::log_hex64(std::uint32_t const& h, std::uint64_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kHexadecimal, true, true);
  }
  void OutputConsole::log_bin8(std::uint32_t const& h, std::uint8_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kBinary, true, true);
  }
  void OutputConsole::log_bin16(std::uint32_t const& h, std::uint16_t const& v) {
    LogDataFormat(h, v, ConsoleFormat::kBinary, true, true);
  }
  void OutputConsole::log_float(std::uint32_t const& h, float const& v) {
    // The widening to double is exact, and six decimals follow: 0.1f prints as "0.100000".
    append(h, format_double(static_cast<double>(v)));
  }
  void OutputConsole::log_double(std::uint32_t const& h, double const& v) { append(h, format_double(v)); }

  void OutputConsole::log_utf8_string(std::uint32_t const& handle, char const* value) {
    if (value != nullptr) append(handle, value);
  }

  void OutputConsole::log_stringview(std::uint32_t const& handle, core::StringView const& value) {
    // A view need not end in a zero, so its length is passed along. A null view becomes an empty
    // argument that still adds a space, unlike a null C string, which adds nothing.
    append(handle,
           std::string{value.data() == nullptr ? "" : value.data(), value.data() == nullptr ? 0 : value.size()});
  }

  void OutputConsole::log_rawbuffer(std::uint32_t const& handle, void const* data, std::uint16_t size) {
    if (data == nullptr || size == 0) return;
    auto const* bytes = static_cast<std::uint8_t const*>(data);
    for (std::uint16_t i = 0; i < size; ++i) {
      // The first byte brings the "0x" and the last one the space, so bytes 01 and ab become the
      // single argument "0x01ab ".
      LogDataFormat(handle, bytes[i], ConsoleFormat::kHexadecimal, i == 0, i + 1 == size);
    }
  }

  void OutputConsole::log_spanbyte(std::uint32_t const& handle, Span_bytes value) {
    // An empty span adds nothing at all, not even a pair of quotes.
    if (value.empty()) return;
    append(handle, format_span(value));
  }

  void OutputConsole::log_bool_attr(std::uint32_t const& handle, bool const& value, char const* name) {
    AddArgNameAttr(handle, name);
    log_bool(handle, value);
  }

  template <class T>
  void OutputConsole::log_number_attr(std::uint32_t const& handle, T const& value, char const* name, char const* unit) {
    // Name, value and unit are three separate appends, giving for example "speed: 42 km/h ". The
    // lock is released between them, so one message should be filled by one thread at a time.
    AddArgNameAttr(handle, name);
    // Has to be decided at compile time: format_number uses make_unsigned_t, which does not
    // compile for float or double.
    if constexpr (std::is_floating_point_v<T>) {
      append(handle, format_double(static_cast<double>(value)));
    } else {
      LogDataFormat(handle, value, ConsoleFormat::kDecimal, true, true);
    }
    AddArgUnitAttr(handle, unit);
  }

  void OutputConsole::log_uint8_attr(std::uint32_t const& h, std::uint8_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_uint16_attr(std::uint32_t const& h, std::uint16_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_uint32_attr(std::uint32_t const& h, std::uint32_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_uint64_attr(std::uint32_t const& h, std::uint64_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_int8_attr(std::uint32_t const& h, std::int8_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_int16_attr(std::uint32_t const& h, std::int16_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_int32_attr(std::uint32_t const& h, std::int32_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_int64_attr(std::uint32_t const& h, std::int64_t const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_float_attr(std::uint32_t const& h, float const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }
  void OutputConsole::log_double_attr(std::uint32_t const& h, double const& v, char const* n, char const* u) {
    log_number_attr(h, v, n, u);
  }

  void OutputConsole::log_utf8_string_attr(std::uint32_t const& handle, char const* value, char const* name) {
    // Checked before the name is written, so a null value does not leave a name standing without
    // its text.
    if (value == nullptr) return;
    AddArgNameAttr(handle, name);
    log_utf8_string(handle, value);
  }

  void OutputConsole::log_stringview_attr(std::uint32_t const& handle, core::StringView const& value,
                                          char const* name) {
    AddArgNameAttr(handle, name);
    log_stringview(handle, value);
  }

  void OutputConsole::log_spanbyte_attr(std::uint32_t const& handle, Span_bytes const& value, char const* name) {
    // With an empty span the name still goes in, and no value follows it.
    AddArgNameAttr(handle, name);
    log_spanbyte(handle, value);
  }
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::log
