// The 20-11 ara::log interface bound to the mock: each entry point calls the mock method of
// the same meaning on mock::Dlt::Instance() and returns what it returns.
#include <atomic>
#include <string>

#include "ara/log/logging.h"
#include "common/stub_texts.h"
#include "mock/dlt.h"
#include "mock_state.h"

namespace {

// Streams are tied to the mock by number. A newly built LogStream takes the next value of this
// counter as its handle and announces it through newLogStream; later pieces carry that handle as
// their last argument, and Finish passes it to the mock's Flush. The increment comes first, so the
// first handle is 1 and 0 stays free for moved-from streams; the counter is atomic because several
// threads may open streams at once. Calls reach the mock only after mock::retired() has answered
// false; otherwise they do nothing or return a neutral result.
std::atomic<std::uint32_t> stream_counter{0};

// Does not test mock::retired() itself, so a new caller has to do that first, as the existing ones
// do.
mock::Dlt& dlt() { return mock::Dlt::Instance(); }

}  // namespace

// Returns the level's name right-aligned to seven characters between a colour escape and the reset
// escape; a value outside the table gives an empty string without escapes.
std::string LogLevelToString(ara::log::LogLevel level) {
  struct Entry {
    char const* colour;
    char const* name;
  };
  // Indexed by the numeric value of the level, so the order of the rows must follow the
  // enumerators.
  static constexpr Entry kLevels[] = {{"\x1b[37m", "Off"},     {"\x1b[35m", "Fatal"}, {"\x1b[31m", "Error"},
                                      {"\x1b[33m", "Warning"}, {"\x1b[32m", "Info"},  {"\x1b[36m", "Debug"},
                                      {"\x1b[36m", "Verbose"}};
  auto const n = static_cast<std::uint8_t>(level);
  if (n >= std::size(kLevels)) return {};
  std::string name{kLevels[n].name};
  // Pads before the escapes are added, so that they do not count towards the width: "Info" has 4
  // characters and gets 3 spaces, "Warning" has 7 and gets none.
  if (name.size() < 7) name.insert(0, 7 - name.size(), ' ');
  return std::string{kLevels[n].colour} + name + "\x1b[0m";
}

// Works like LogLevelToString, but with one colour for all types and with names that may exceed
// the padded width: "VFB" gets 4 spaces, while "FunctionOut" with its 11 characters stays as it
// is.
std::string TraceTypeToString(ara::log::TraceType type) {
  static constexpr char const* kNames[] = {"Variable", "FunctionIn", "FunctionOut", "State", "VFB"};
  auto const n = static_cast<std::uint8_t>(type);
  // The values start at 1, hence the shift by one at the lookup: 1 gives "Variable", 5 gives
  // "VFB", and 0 or 6 gives an empty string.
  if (n < 1 || n > 5) return {};
  std::string name{kNames[n - 1]};
  if (name.size() < 7) name.insert(0, 7 - name.size(), ' ');
  return "\x1b[37m" + name + "\x1b[0m";
}

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  /// The stream the mock hands back, or an inert one once the process exits.
  template <class Call>
  LogStream from_mock(Call&& call) noexcept {
    // The constructor used here makes the same retired check, so this stream is not announced to
    // the mock, and its later output is dropped by the checks in Forward, Flush and Finish.
    if (mock::retired()) return LogStream{LogLevel::kOff, GetDummyLogger()};
    return call();
  }
  }  // namespace

  // The entry points take their strings by value: their signatures are the interface.
  // NOLINTBEGIN(performance-unnecessary-value-param)
  void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                   std::string directoryPath) noexcept {
    // The mock takes the strings by non-const reference, so an action may change them; it then
    // changes these parameters, not the caller's strings.
    if (!mock::retired()) dlt().InitLogging(appId, appDescription, appDefLogLevel, logMode, directoryPath);
  }

  Logger& CreateLogger(std::string ctxId, std::string ctxDescription) noexcept {
    // A reference has to be returned even during exit, so the shared dummy logger stands in.
    if (mock::retired()) return GetDummyLogger();
    return dlt().CreateLogger(ctxId, ctxDescription);
  }
  // NOLINTEND(performance-unnecessary-value-param)

  Logger& CreateLogger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept {
    if (mock::retired()) return GetDummyLogger();
    // The third argument selects the mock's StringView overload; expectations on the two-string
    // CreateLogger do not match this call.
    return dlt().CreateLogger(ctxId, ctxDescription, ctxDefLogLevel);
  }

  bool IsLogEnabled(LogLevel logLevel) noexcept { return !mock::retired() && dlt().IsLogEnabled(logLevel); }

  LogStream LogFatal() noexcept {
    return from_mock([] { return dlt().LogFatal(); });
  }
  LogStream LogError() noexcept {
    return from_mock([] { return dlt().LogError(); });
  }
  LogStream LogWarn() noexcept {
    return from_mock([] { return dlt().LogWarn(); });
  }
  LogStream LogInfo() noexcept {
    return from_mock([] { return dlt().LogInfo(); });
  }
  LogStream LogDebug() noexcept {
    return from_mock([] { return dlt().LogDebug(); });
  }
  LogStream LogVerbose() noexcept {
    return from_mock([] { return dlt().LogVerbose(); });
  }

  Logger::Logger(core::StringView, core::StringView, LogLevel) noexcept : registered{false}, contextId{0} {}

  bool Logger::IsLogEnabled(LogLevel logLevel) const noexcept {
    // Passing the logger selects the mock's two-parameter overload, which is scripted separately
    // from the one behind the free IsLogEnabled. During exit every level counts as disabled.
    return !mock::retired() && dlt().IsLogEnabled(logLevel, *this);
  }
  bool Logger::IsNonVerboseModeEnabled() const noexcept { return false; }
  LogStream Logger::LogFatal() const noexcept {
    return from_mock([this] { return dlt().LogFatal(*this); });
  }
  LogStream Logger::LogError() const noexcept {
    return from_mock([this] { return dlt().LogError(*this); });
  }
  LogStream Logger::LogWarn() const noexcept {
    return from_mock([this] { return dlt().LogWarn(*this); });
  }
  LogStream Logger::LogInfo() const noexcept {
    return from_mock([this] { return dlt().LogInfo(*this); });
  }
  LogStream Logger::LogDebug() const noexcept {
    return from_mock([this] { return dlt().LogDebug(*this); });
  }
  LogStream Logger::LogVerbose() const noexcept {
    return from_mock([this] { return dlt().LogVerbose(*this); });
  }
  LogStream Logger::WithLevel(LogLevel logLevel) const noexcept {
    // Capturing the parameter by reference is enough, because from_mock runs the lambda before it
    // returns.
    return from_mock([&] { return dlt().WithLevel(logLevel, *this); });
  }

  LogStream::LogStream(LogLevel logLevel, Logger const& logger) noexcept
      : active{true},
        handle{++stream_counter},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    if (!mock::retired()) dlt().newLogStream(logLevel, logger, handle);
  }

  LogStream::LogStream(LogLevel logLevel, Logger const& logger, unsigned int const& messageId, std::string const& name,
                       bool const&) noexcept
      : active{true},
        handle{++stream_counter},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    if (!mock::retired()) dlt().newLogStream(logLevel, logger, messageId, name, handle);
  }

  LogStream::LogStream(TraceType const& type, Logger const& logger, unsigned int const& messageId,
                       std::string const& name, bool const&) noexcept
      : active{true},
        handle{++stream_counter},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    if (!mock::retired()) dlt().newLogStream(type, logger, messageId, name, handle);
  }

  // A moved-from stream has id 0 and finishes nothing.
  LogStream::LogStream(LogStream && other) noexcept
      : active{true},
        handle{other.handle},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    other.handle = 0;
  }

  void LogStream::Finish() noexcept {
    // The handle test keeps a moved-from stream from ending the record that now belongs to the
    // stream it was moved into.
    if (handle != 0 && !mock::retired()) dlt().Flush(handle);
  }

  void LogStream::Flush() noexcept {
    // Keeps the handle, so a Finish after an explicit Flush calls the mock's Flush again with the
    // same number.
    if (!mock::retired()) dlt().Flush(handle);
  }

  void LogStream::MarkArgument() noexcept { empty = false; }
  void LogStream::MarkFresh() noexcept { empty = true; }

  template <class Op, class... Args>
  LogStream& LogStream::Forward(Op op, Args const&... args) noexcept {
    // The handle goes last because the mock's stream overloads take streamId as their final
    // parameter.
    if (!mock::retired()) op(dlt(), args..., handle);
    // Returned during exit too, so that chained calls such as MarkArgument still work.
    return *this;
  }

  namespace {
  /// Calls the `stream` overload for the value's own type.
  struct To_stream {
    // A function object, since the overloaded name `stream` could not be passed to Forward by
    // itself. The argument types are deduced unchanged, so a std::uint8_t reaches the std::uint8_t
    // overload and is not widened to int.
    template <class... Args>
    void operator()(mock::Dlt& m, Args const&... args) const {
      m.stream(args...);
    }
  };
  }  // namespace

  LogStream& LogStream::Put(bool v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::uint8_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::uint16_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::uint32_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::uint64_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::int8_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::int16_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::int32_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(std::int64_t v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(float v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(double v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(char const* v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(core::StringView v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(core::Span<core::Byte const> v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogRawBuffer const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogHex8 const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogHex16 const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogHex32 const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogHex64 const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogBin8 const& v) noexcept { return Forward(To_stream{}, v); }
  LogStream& LogStream::Put(LogBin16 const& v) noexcept { return Forward(To_stream{}, v); }

  // Named arguments: the numbers pass their unit, the other kinds their name only.
  void LogStream::LogArgument(bool const& v, char const* n, char const*) noexcept {
    // The unit is dropped because the mock's named bool overload has none: value, name and handle
    // make three arguments.
    Forward(To_stream{}, v, n).MarkArgument();
  }
  void LogStream::LogArgument(std::uint8_t const& v, char const* n, char const* u) noexcept {
    // With the unit there are four arguments: value 42, name "speed" and unit "km/h" on stream 7
    // become stream(42, "speed", "km/h", 7). MarkArgument then clears `empty`, which makes a later
    // WithLocation do nothing.
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::uint16_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::uint32_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::uint64_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::int8_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::int16_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::int32_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(std::int64_t const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(float const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(double const& v, char const* n, char const* u) noexcept {
    Forward(To_stream{}, v, n, u).MarkArgument();
  }
  void LogStream::LogArgument(char const* const& v, char const* n, char const*) noexcept {
    Forward(To_stream{}, v, n).MarkArgument();
  }
  void LogStream::LogArgument(core::StringView const& v, char const* n, char const*) noexcept {
    Forward(To_stream{}, v, n).MarkArgument();
  }
  void LogStream::LogArgument(std::string const& v, char const* n, char const*) noexcept {
    // Goes to the mock's char const* overload, so an expectation for this argument must match a C
    // string. The length is not passed on, and the pointer is sure to hold only during the call,
    // so an action that keeps the text has to copy it.
    Forward(To_stream{}, v.c_str(), n).MarkArgument();
  }
  void LogStream::LogArgument(core::Span<core::Byte const> const& v, char const* n, char const*) noexcept {
    Forward(To_stream{}, v, n).MarkArgument();
  }

  namespace {
  /// A data argument reaches the mock's LogData and leaves a following WithLocation in effect.
  template <class T>
  void log_data(T const& value, std::uint32_t handle) {
    // Works on a copy of the handle and cannot reach `empty`. After LogData a WithLocation is
    // therefore still sent, whereas after LogArgument it is skipped.
    if (!mock::retired()) dlt().LogData(value, handle);
  }
  }  // namespace

  void LogStream::LogData(bool const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::uint8_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::uint16_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::uint32_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::uint64_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::int8_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::int16_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::int32_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(std::int64_t const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(float const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(double const& v) const noexcept { log_data(v, handle); }
  void LogStream::LogData(char const* const& v) const noexcept { log_data(v, handle); }

  LogStream& LogStream::WithLocation(core::StringView file, int line) noexcept {
    // The location counts only while no named argument has been marked. WithLocation leaves
    // `empty` as it is, so a second call in a row adds a second location.
    if (!empty || mock::retired()) return *this;
    try {
      std::string const text = std::string{file.data(), file.size()} + " : " + std::to_string(line);
      // Arrives as an ordinary unnamed text piece, so a test sees it on the char const* overload
      // of stream. A std::exception thrown by an action on that call is swallowed by the handler
      // below as well.
      dlt().stream(text.c_str(), handle);
    } catch (std::exception const&) {
      // Without memory the location is left out.
    }
    return *this;
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
