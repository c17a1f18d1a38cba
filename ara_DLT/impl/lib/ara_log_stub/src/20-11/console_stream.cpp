/*
 * Prints log streams to the console piece by piece: a constructor writes the head of the line at
 * once, and later calls add their text behind it. Plain, modeled and trace streams differ in that
 * head. The `empty` flag links the calls: it starts true, MarkArgument clears it, MarkFresh sets
 * it again, and WithLocation prints only while it is true. Named arguments go through Forward with
 * the Print_named tag, while LogData prints directly and leaves the flag alone.
 */
#include <ostream>
#include <string>

#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "common/console_out.h"
#include "common/stub_texts.h"
#include "stub/console_print.h"
#include "stub/thread_numbers.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  // Shared by the modeled and the trace constructor, and called after the bracketed level or type.
  // Message id 7 with name "Door" gives "[7] [Door] ". std::to_string keeps the id decimal
  // whatever base the stream is set to.
  void print_modeled_head(std::ostream& out, unsigned int messageId, std::string const& name) {
    out << '[' << std::to_string(messageId) << "] [" << name << "] ";
  }
  }  // namespace

  LogStream::LogStream(LogLevel logLevel, Logger const& /*logger*/) noexcept
      : active{true},
        handle{stub::next_stream_id()},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    stub::print([&](std::ostream& out) {
      stub::print_time_and_thread<stub::Stream_kind::kPlain>(out);
      // The requested level is used only for this head; the member `level` is kOff in all three
      // constructors, so it can't be read back from there.
      out << '[' << LogLevelToString(logLevel) << "] ";
    });
  }

  LogStream::LogStream(LogLevel logLevel, Logger const& /*logger*/, unsigned int const& messageId,
                       std::string const& name, bool const& /*nonVerbose*/) noexcept
      : active{true},
        handle{stub::next_stream_id()},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    stub::print([&](std::ostream& out) {
      stub::print_time_and_thread<stub::Stream_kind::kModeled>(out);
      out << '[' << LogLevelToString(logLevel) << "] ";
      print_modeled_head(out, messageId, name);
    });
  }

  LogStream::LogStream(TraceType const& type, Logger const& /*logger*/, unsigned int const& messageId,
                       std::string const& name, bool const& /*nonVerbose*/) noexcept
      : active{true},
        handle{stub::next_stream_id()},
        contextId{0},
        level{LogLevel::kOff},
        registered{false},
        empty{true},
        modeled{false} {
    stub::print([&](std::ostream& out) {
      stub::print_time_and_thread<stub::Stream_kind::kTrace>(out);
      // A trace stream has no log level, so its type takes the place where the other heads show
      // the level.
      out << '[' << TraceTypeToString(type) << "] ";
      print_modeled_head(out, messageId, name);
    });
  }

  void LogStream::MarkArgument() noexcept { empty = false; }
  void LogStream::MarkFresh() noexcept { empty = true; }

  LogStream& LogStream::Put(core::Span<core::Byte const> v) noexcept {
    // An empty span returns before Forward, so it prints nothing and leaves `empty` as it was; a
    // WithLocation after it still takes effect if it would have before.
    if (v.empty()) return *this;
    return Forward(stub::Print{}, v);
  }

  LogStream& LogStream::WithLocation(core::StringView file, int line) noexcept {
    // Once an argument has been marked, the location is dropped without a trace. To be printed it
    // must come before the first such argument.
    if (!empty) return *this;
    stub::print([&](std::ostream& out) {
      out << ' ';
      out.write(file.data(), static_cast<std::streamsize>(file.size()));
      out << " : " << line;
    });
    // `empty` is not cleared, so a location does not count as an argument.
    return *this;
  }

  // Named arguments: numbers show their unit; bools, texts, views and spans never do.
  void LogStream::LogArgument(bool const& v, char const* n, char const*) noexcept {
    Forward(stub::Print_named{}, v, n);
  }
  void LogStream::LogArgument(std::uint8_t const& v, char const* n, char const* u) noexcept {
    // The value, its name and its unit travel as one call, so that the printing side can lay them
    // out together. The numeric overloads differ only in the type of `v`.
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::uint16_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::uint32_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::uint64_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::int8_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::int16_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::int32_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(std::int64_t const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(float const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(double const& v, char const* n, char const* u) noexcept {
    Forward(stub::Print_named{}, v, n, u);
  }
  void LogStream::LogArgument(char const* const& v, char const* n, char const*) noexcept {
    Forward(stub::Print_named{}, v, n);
  }
  void LogStream::LogArgument(core::StringView const& v, char const* n, char const*) noexcept {
    Forward(stub::Print_named{}, v, n);
  }
  void LogStream::LogArgument(std::string const& v, char const* n, char const*) noexcept {
    Forward(stub::Print_named{}, v, n);
  }
  void LogStream::LogArgument(core::Span<core::Byte const> const& v, char const* n, char const*) noexcept {
    Forward(stub::Print_named{}, v, n);
  }

  namespace {
  /// A data argument prints like `operator<<` and leaves a following WithLocation in effect.
  template <class T>
  void print_data(T const& v) {
    // A free function with no access to the stream object, so it can't clear `empty`; the LogData
    // methods that call it are const as well.
    stub::print([&](std::ostream& out) {
      // The blank goes in front of the value, so consecutive data arguments are separated and the
      // last one leaves no blank behind it.
      out << ' ';
      stub::print_value(out, v);
    });
  }
  }  // namespace

  void LogStream::LogData(bool const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::uint8_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::uint16_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::uint32_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::uint64_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::int8_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::int16_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::int32_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(std::int64_t const& v) const noexcept { print_data(v); }
  void LogStream::LogData(float const& v) const noexcept { print_data(v); }
  void LogStream::LogData(double const& v) const noexcept { print_data(v); }
  void LogStream::LogData(char const* const& v) const noexcept { print_data(v); }

  bool Logger::IsNonVerboseModeEnabled() const noexcept { return false; }
  LogStream Logger::LogFatal() const noexcept { return LogStream{LogLevel::kFatal, *this}; }
  LogStream Logger::LogError() const noexcept { return LogStream{LogLevel::kError, *this}; }
  LogStream Logger::LogWarn() const noexcept { return LogStream{LogLevel::kWarn, *this}; }
  LogStream Logger::LogInfo() const noexcept { return LogStream{LogLevel::kInfo, *this}; }
  LogStream Logger::LogDebug() const noexcept { return LogStream{LogLevel::kDebug, *this}; }
  LogStream Logger::LogVerbose() const noexcept { return LogStream{LogLevel::kVerbose, *this}; }
  LogStream Logger::WithLevel(LogLevel logLevel) const noexcept { return LogStream{logLevel, *this}; }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
