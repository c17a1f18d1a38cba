#include <iostream>
#include <string>

#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "common/stub_texts.h"
#include "stub/thread_numbers.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  namespace {
  void print_modeled_head(unsigned int messageId, std::string const& name) {
    std::cout << '[' << messageId << "] [" << name << "] ";
  }
  void print_name(char const* name) {
    if (name != nullptr) std::cout << name << ": ";
  }
  void print_unit(char const* unit) {
    if (unit != nullptr) std::cout << ' ' << unit;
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
    stub::print_time_and_thread<stub::Stream_kind::kPlain>();
    std::cout << '[' << LogLevelToString(logLevel) << "] ";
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
    stub::print_time_and_thread<stub::Stream_kind::kModeled>();
    std::cout << '[' << LogLevelToString(logLevel) << "] ";
    print_modeled_head(messageId, name);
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
    stub::print_time_and_thread<stub::Stream_kind::kTrace>();
    std::cout << '[' << TraceTypeToString(type) << "] ";
    print_modeled_head(messageId, name);
  }

  void LogStream::MarkArgument() noexcept { empty = false; }
  void LogStream::MarkFresh() noexcept { empty = true; }

  LogStream& LogStream::operator<<(core::Span<core::Byte const> v) noexcept {
    if (v.empty()) return *this;
    std::cout << ' ' << SpanByteToString(v);
    empty = false;
    return *this;
  }

  LogStream& LogStream::WithLocation(core::StringView file, int line) noexcept {
    if (!empty) return *this;
    std::cout << ' ';
    std::cout.write(file.data(), static_cast<std::streamsize>(file.size()));
    std::cout << " : " << line;
    return *this;
  }

  namespace {
  template <class T>
  void print_number(T const& v) {
    if constexpr (sizeof(T) == 1 && std::is_integral_v<T>) {
      std::cout << static_cast<char>(v);
    } else if constexpr (std::is_floating_point_v<T>) {
      std::cout << static_cast<double>(v);
    } else if constexpr (std::is_signed_v<T>) {
      std::cout << static_cast<std::int64_t>(v);
    } else {
      std::cout << static_cast<std::uint64_t>(v);
    }
  }
  template <class T>
  void print_named(LogStream& /*stream*/, T const& v, char const* name, char const* unit) {
    std::cout << ' ';
    print_name(name);
    print_number(v);
    print_unit(unit);
  }
  }  // namespace

  // Named arguments: numbers show their unit; bools, texts, views and spans never do.
  void LogStream::LogArgument(bool const& v, char const* n, char const*) noexcept {
    std::cout << ' ';
    print_name(n);
    std::cout << v;
    empty = false;
  }
  void LogStream::LogArgument(std::uint8_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::uint16_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::uint32_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::uint64_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::int8_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::int16_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::int32_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(std::int64_t const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(float const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(double const& v, char const* n, char const* u) noexcept {
    print_named(*this, v, n, u);
    empty = false;
  }
  void LogStream::LogArgument(char const* const& v, char const* n, char const*) noexcept {
    std::cout << ' ';
    print_name(n);
    if (v != nullptr) std::cout << v;
    empty = false;
  }
  void LogStream::LogArgument(core::StringView const& v, char const* n, char const*) noexcept {
    std::cout << ' ';
    print_name(n);
    std::cout.write(v.data(), static_cast<std::streamsize>(v.size()));
    empty = false;
  }
  void LogStream::LogArgument(std::string const& v, char const* n, char const*) noexcept {
    std::cout << ' ';
    print_name(n);
    std::cout << v;
    empty = false;
  }
  void LogStream::LogArgument(core::Span<core::Byte const> const& v, char const* n, char const*) noexcept {
    std::cout << ' ';
    print_name(n);
    std::cout << SpanByteToString(v);
    empty = false;
  }

  // LogData prints like operator<< and leaves a following WithLocation in effect.
  void LogStream::LogData(bool const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::uint8_t const& v) const noexcept { std::cout << ' ' << static_cast<char>(v); }
  void LogStream::LogData(std::uint16_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::uint32_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::uint64_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::int8_t const& v) const noexcept { std::cout << ' ' << static_cast<char>(v); }
  void LogStream::LogData(std::int16_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::int32_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(std::int64_t const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(float const& v) const noexcept { std::cout << ' ' << static_cast<double>(v); }
  void LogStream::LogData(double const& v) const noexcept { std::cout << ' ' << v; }
  void LogStream::LogData(char const* const& v) const noexcept {
    std::cout << ' ';
    if (v != nullptr) std::cout << v;
  }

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
