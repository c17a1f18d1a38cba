/*
 * Opens messages for this flavour and hands their arguments to the output adapter. Each
 * constructor copies the logger's context id and registration state, then gives Open a condition
 * and the call that starts the message. Named arguments go through Forward, which also notes that
 * the message now has an argument; LogData and WithLocation go through Pass, which leaves that
 * note alone. The flag `empty` carries this state: MarkArgument clears it, MarkFresh sets it for a
 * new message, and WithLocation adds its text only while it is set.
 */
#include "ara/log/log_stream.h"

#include <string>

#include "ara/core/instance_specifier.h"
#include "ara/log/config.h"
#include "ara/log/log_manager.h"
#include "ara/log/log_stream_forward.h"
#include "ara/log/logger.h"

namespace ara::log {
// Registration is loaded once per stream, so a context unregistered later does not change this
// stream's own flag. The level constructors ask the sinks about the validated level, not the raw
// one. The trace constructor has no severity: its level stays Off, and the trace status and the
// trace type decide instead. The lambdas capture by reference because the handle is still 0 when
// they are made; Open draws it before it calls them.
ORVA_FLAVOUR_NAMESPACE {
  LogStream::LogStream(LogLevel logLevel, Logger const& logger) noexcept
      : active{false},
        handle{0},
        contextId{logger.contextId},
        level{DltValidateLogLevel(logLevel)},
        registered{logger.registered.load()},
        empty{true},
        modeled{false} {
    Open(registered && adapter().IsLogLevelEnabled(contextId, level),
         [&] { return adapter().LogStart(contextId, handle, level); });
  }

  LogStream::LogStream(LogLevel logLevel, Logger const& logger, unsigned int const& messageId, std::string const& name,
                       bool const& nonVerbose) noexcept
      : active{false},
        handle{0},
        contextId{logger.contextId},
        level{DltValidateLogLevel(logLevel)},
        registered{logger.registered.load()},
        empty{true},
        modeled{nonVerbose} {
    Open(registered && adapter().IsLogLevelEnabled(contextId, level),
         [&] { return adapter().LogStartModeled(contextId, handle, level, messageId, name, nonVerbose); });
  }

  LogStream::LogStream(TraceType const& type, Logger const& logger, unsigned int const& messageId,
                       std::string const& name, bool const& nonVerbose) noexcept
      : active{false},
        handle{0},
        contextId{logger.contextId},
        level{LogLevel::kOff},
        registered{logger.registered.load()},
        empty{true},
        modeled{nonVerbose} {
    Open(registered && LogManager::GetInstance().IsTraceStatusEnabled() && DltValidateTraceType(type),
         [&] { return adapter().LogStartModeled(contextId, handle, type, messageId, name, nonVerbose); });
  }

  void LogStream::MarkArgument() noexcept { empty = false; }
  void LogStream::MarkFresh() noexcept { empty = true; }

  LogStream& LogStream::Put(core::Span<core::Byte const> v) noexcept { return Forward(&OutputAdapter::LogSpanByte, v); }

  // Named arguments: numbers carry a unit, the other kinds a name only.
  void LogStream::LogArgument(bool const& v, char const* n, char const*) noexcept {
    // The unit parameter is unnamed and dropped here; it exists so that callers can use one
    // argument list for every kind of value.
    Forward(&OutputAdapter::LogBoolAttr, v, n);
  }
  void LogStream::LogArgument(std::uint8_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogUint8Attr, v, n, u);
  }
  void LogStream::LogArgument(std::uint16_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogUint16Attr, v, n, u);
  }
  void LogStream::LogArgument(std::uint32_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogUint32Attr, v, n, u);
  }
  void LogStream::LogArgument(std::uint64_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogUint64Attr, v, n, u);
  }
  void LogStream::LogArgument(std::int8_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogInt8Attr, v, n, u);
  }
  void LogStream::LogArgument(std::int16_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogInt16Attr, v, n, u);
  }
  void LogStream::LogArgument(std::int32_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogInt32Attr, v, n, u);
  }
  void LogStream::LogArgument(std::int64_t const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogInt64Attr, v, n, u);
  }
  void LogStream::LogArgument(float const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogFloatAttr, v, n, u);
  }
  void LogStream::LogArgument(double const& v, char const* n, char const* u) noexcept {
    Forward(&OutputAdapter::LogDoubleAttr, v, n, u);
  }
  void LogStream::LogArgument(char const* const& v, char const* n, char const*) noexcept {
    Forward(&OutputAdapter::LogUtf8StringAttr, v, n);
  }
  void LogStream::LogArgument(core::StringView const& v, char const* n, char const*) noexcept {
    Forward(&OutputAdapter::LogStringviewAttr, v, n);
  }
  void LogStream::LogArgument(std::string const& v, char const* n, char const*) noexcept {
    // Only the pointer is handed on, not the length, so a string with an embedded NUL counts as
    // ending there. The StringView overload passes the view itself and keeps the length.
    Forward(&OutputAdapter::LogUtf8StringAttr, v.c_str(), n);
  }
  void LogStream::LogArgument(core::Span<core::Byte const> const& v, char const* n, char const*) noexcept {
    Forward(&OutputAdapter::LogSpanByteAttr, v, n);
  }

  // LogData: like operator<<, but a following WithLocation still applies.
  void LogStream::LogData(bool const& v) const noexcept { Pass(&OutputAdapter::LogBool, v); }
  void LogStream::LogData(std::uint8_t const& v) const noexcept { Pass(&OutputAdapter::LogUint8, v); }
  void LogStream::LogData(std::uint16_t const& v) const noexcept { Pass(&OutputAdapter::LogUint16, v); }
  void LogStream::LogData(std::uint32_t const& v) const noexcept { Pass(&OutputAdapter::LogUint32, v); }
  void LogStream::LogData(std::uint64_t const& v) const noexcept { Pass(&OutputAdapter::LogUint64, v); }
  void LogStream::LogData(std::int8_t const& v) const noexcept { Pass(&OutputAdapter::LogInt8, v); }
  void LogStream::LogData(std::int16_t const& v) const noexcept { Pass(&OutputAdapter::LogInt16, v); }
  void LogStream::LogData(std::int32_t const& v) const noexcept { Pass(&OutputAdapter::LogInt32, v); }
  void LogStream::LogData(std::int64_t const& v) const noexcept { Pass(&OutputAdapter::LogInt64, v); }
  void LogStream::LogData(float const& v) const noexcept { Pass(&OutputAdapter::LogFloat, v); }
  void LogStream::LogData(double const& v) const noexcept { Pass(&OutputAdapter::LogDouble, v); }
  void LogStream::LogData(char const* const& v) const noexcept {
    // Pass has no null test of its own type to rely on here, so a null text is stopped first and
    // adds nothing.
    if (v != nullptr) Pass(&OutputAdapter::LogUtf8String, v);
  }

  LogStream& LogStream::WithLocation(core::StringView file, int line) noexcept {
    if (!active || !empty || file.data() == nullptr) return *this;
    try {
      // The limit of 255 keeps at most 254 characters of the file name. The line number is
      // appended after the cut, so a long path cannot push it out: "main.cpp" and 42 give
      // "main.cpp : 42".
      std::string const text =
          DltValidateString(std::string{file.data(), file.size()}, 255) + " : " + std::to_string(line);
      // Pass is const and leaves `empty` set, so the location does not count as an argument, and a
      // second WithLocation would add a second text.
      Pass(&OutputAdapter::LogUtf8String, text.c_str());
    } catch (std::exception const&) {
      // Without memory the location is left out.
    }
    return *this;
  }

  LogStream& operator<<(LogStream& out, core::InstanceSpecifier const& value) noexcept {
    return out << value.ToString();
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
