#pragma once
/// mock::Dlt: the one process-wide googletest mock behind the 20-11 logging mock library.
///
/// Every ara::log call of a program linked with liborva-log-mock-20-11 becomes a call of a
/// mock method of `mock::Dlt::Instance()`. Without scripting the mock records: each stream
/// collects the text of its arguments, and its end hands the text and the level to
/// `newMessage`, the usual hook for expectations:
///
///   EXPECT_CALL(mock::Dlt::Instance(), newMessage(tovo::core::BasicString<char>{"speed 42"}, LogLevel::kInfo));
///
/// The object is built on first use and lives to the end of the process; the expectations
/// still set on it are verified when googletest's run ends, before its verdict (an unmet
/// one fails the run), and again when the process exits. Any thread may log. `newMessage`
/// and `toString` are called with the mock's mutex held: an action on them must not log.

#include <gmock/gmock.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/core/span.h"
#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "ara/log/logger.h"
#include "tovo/core/string.h"

namespace mock {

/// The value's digits in upper-case hexadecimal, two per byte, without prefix.
template <class T>
std::string LogHex(T value);

class Dlt {
 public:
  using LogLevel = ara::log::LogLevel;
  using LogMode = ara::log::LogMode;
  using TraceType = ara::log::TraceType;
  using Logger = ara::log::Logger;
  using LogStream = ara::log::LogStream;
  using StringView = ara::core::StringView;
  using Span = ara::core::Span<ara::core::Byte const>;

  /// One stream's record.
  struct LogMessage {
    bool active;
    LogLevel level;
    TraceType traceType;
    std::string text;
  };

  /// The process-wide object, built on first use.
  static Dlt& Instance();

  Dlt();
  virtual ~Dlt();
  Dlt(Dlt const&) = delete;
  Dlt& operator=(Dlt const&) = delete;

  MOCK_METHOD(void, InitLogging,
              (std::string & appId, std::string& appDescription, LogLevel appDefLogLevel, LogMode logMode,
               std::string& directoryPath));
  MOCK_METHOD(Logger&, CreateLogger, (std::string const& ctxId, std::string const& ctxDescription));
  MOCK_METHOD(Logger&, CreateLogger, (StringView ctxId, StringView ctxDescription, LogLevel ctxDefLogLevel));
  MOCK_METHOD(bool, IsLogEnabled, (LogLevel level));
  MOCK_METHOD(void, LogData, (bool const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::uint8_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::uint16_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::uint32_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::uint64_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::int8_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::int16_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::int32_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (std::int64_t const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (float const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (double const& value, std::uint32_t streamId));
  MOCK_METHOD(void, LogData, (char const* value, std::uint32_t streamId));
  MOCK_METHOD(LogStream, LogFatal, ());
  MOCK_METHOD(LogStream, LogError, ());
  MOCK_METHOD(LogStream, LogWarn, ());
  MOCK_METHOD(LogStream, LogInfo, ());
  MOCK_METHOD(LogStream, LogDebug, ());
  MOCK_METHOD(LogStream, LogVerbose, ());
  MOCK_METHOD(bool, IsLogEnabled, (LogLevel level, Logger const& logger));
  MOCK_METHOD(LogStream, LogFatal, (Logger const& logger));
  MOCK_METHOD(LogStream, LogError, (Logger const& logger));
  MOCK_METHOD(LogStream, LogWarn, (Logger const& logger));
  MOCK_METHOD(LogStream, LogInfo, (Logger const& logger));
  MOCK_METHOD(LogStream, LogDebug, (Logger const& logger));
  MOCK_METHOD(LogStream, LogVerbose, (Logger const& logger));
  MOCK_METHOD(LogStream, WithLevel, (LogLevel const& level, Logger const& logger));
  MOCK_METHOD(void, newMessage, (tovo::core::BasicString<char> text, LogLevel level));
  MOCK_METHOD(void, newLogStream, (LogLevel level, Logger const& logger, std::uint32_t streamId));
  MOCK_METHOD(void, newLogStream,
              (LogLevel level, Logger const& logger, std::uint32_t const& messageId, std::string const& name,
               std::uint32_t streamId));
  MOCK_METHOD(void, newLogStream,
              (TraceType const& type, Logger const& logger, std::uint32_t const& messageId, std::string const& name,
               std::uint32_t streamId));
  MOCK_METHOD(void, Flush, (std::uint32_t streamId));
  MOCK_METHOD(void, stream, (bool value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint8_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint16_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint32_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint64_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int8_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int16_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int32_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int64_t value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (float value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (double value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (char const* value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (StringView value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (Span value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogRawBuffer const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogHex8 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogHex16 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogHex32 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogHex64 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogBin8 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (ara::log::LogBin16 const& value, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (bool value, char const* name, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint8_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint16_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint32_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::uint64_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int8_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int16_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int32_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (std::int64_t value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (float value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (double value, char const* name, char const* unit, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (char const* value, char const* name, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (StringView value, char const* name, std::uint32_t streamId));
  MOCK_METHOD(void, stream, (Span value, char const* name, std::uint32_t streamId));
  MOCK_METHOD(std::string, toString, (ara::log::LogRawBuffer const& value));

  std::mutex mutex;
  bool consoleEnabled{false};
  LogLevel defaultLogLevel{LogLevel::kVerbose};
  std::vector<std::unique_ptr<Logger>> loggers;
  std::map<std::uint32_t, LogMessage> messages;

 private:
  void set_defaults();
  void append(std::uint32_t streamId, std::string const& piece);
  void append_named(std::uint32_t streamId, char const* name, std::string const& piece, char const* unit);
  void finish(std::uint32_t streamId);
};

}  // namespace mock

/// "RAW[0x", each byte as two upper-case hexadecimal digits, "]".
std::string RawBufferToString(void const* data, std::uint16_t size);
