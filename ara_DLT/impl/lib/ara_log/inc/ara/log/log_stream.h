#pragma once
/// ara::log::LogStream: one message under construction.
///
/// A stream is made by a Logger (or the free LogInfo() and friends), collects arguments
/// through operator<<, and is finished when it is destroyed, so the usual form is one
/// statement: `logger.LogInfo() << "speed" << v;`. A stream whose level is not enabled, or
/// whose context is not registered, ignores its arguments at the cost of a flag test.
///
/// A stream belongs to one thread at a time; it can be moved, also to another thread, and
/// a moved-from stream finishes nothing. Texts, views, spans and raw buffers are copied
/// while the argument is streamed. No operation throws.

#include <cstdint>
#include <string>

#include "ara/core/span.h"
#include "ara/core/string_view.h"
#include "ara/log/common.h"
#include "tovo/core/error_code.h"
#include "tovo/core/flavour.h"

namespace ara::core {
ORVA_FLAVOUR_NAMESPACE { class InstanceSpecifier; }  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::core

/// The stream operators and the destructor are inline, so that a disabled stream costs a
/// test of its own state. The libraries that implement them still export an out-of-line
/// copy of each, for programs that call them by symbol.
#ifdef ORVA_LOG_EXPORTS_STREAM_OPERATORS
#define ORVA_LOG_STREAM_INLINE [[gnu::used]]
#else
#define ORVA_LOG_STREAM_INLINE
#endif

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class Logger;

  class LogStream {
   public:
    /// Opens a message at `logLevel` (a value above Verbose means Verbose) on `logger`.
    LogStream(LogLevel logLevel, Logger const& logger) noexcept;
#if ORVA_FLAVOUR_20_11
    /// Opens a modeled message; with `nonVerbose` set and a sink that encodes DLT, the
    /// message carries `messageId` in place of its headers' ids.
    LogStream(LogLevel logLevel, Logger const& logger, unsigned int const& messageId, std::string const& name,
              bool const& nonVerbose) noexcept;
    /// Opens a modeled trace message; `type` must be one of the five trace types.
    LogStream(TraceType const& type, Logger const& logger, unsigned int const& messageId, std::string const& name,
              bool const& nonVerbose) noexcept;
#endif
    /// Takes over the message; `other` then finishes nothing.
    LogStream(LogStream&& other) noexcept;
    LogStream(LogStream const&) = delete;
    LogStream& operator=(LogStream const&) = delete;
    LogStream& operator=(LogStream&&) = delete;
    /// Finishes the message in every sink that holds it.
    ORVA_LOG_STREAM_INLINE ~LogStream() noexcept {
      if (handle != 0) Finish();
    }

    /// Finishes the message now and opens the next one, at the same level, on this stream.
    void Flush() noexcept;

    ORVA_LOG_STREAM_INLINE LogStream& operator<<(bool value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::uint8_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::uint16_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::uint32_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::uint64_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::int8_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::int16_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::int32_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(std::int64_t value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(float value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(double value) noexcept { return active ? Put(value) : *this; }
    /// A NUL-terminated text; a null pointer adds nothing.
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(char const* value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(core::StringView value) noexcept {
      return active ? Put(value) : *this;
    }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogRawBuffer const& value) noexcept {
      return active ? Put(value) : *this;
    }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogHex8 const& value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogHex16 const& value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogHex32 const& value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogHex64 const& value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogBin8 const& value) noexcept { return active ? Put(value) : *this; }
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(LogBin16 const& value) noexcept { return active ? Put(value) : *this; }

#if ORVA_FLAVOUR_20_11
    ORVA_LOG_STREAM_INLINE LogStream& operator<<(core::Span<core::Byte const> value) noexcept {
      return active ? Put(value) : *this;
    }

    /// Named arguments: a value with a name and, for numbers, a unit; either may be null.
    void LogArgument(bool const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::uint8_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::uint16_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::uint32_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::uint64_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::int8_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::int16_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::int32_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::int64_t const& value, char const* name, char const* unit) noexcept;
    void LogArgument(float const& value, char const* name, char const* unit) noexcept;
    void LogArgument(double const& value, char const* name, char const* unit) noexcept;
    void LogArgument(char const* const& value, char const* name, char const* unit) noexcept;
    void LogArgument(core::StringView const& value, char const* name, char const* unit) noexcept;
    void LogArgument(std::string const& value, char const* name, char const* unit) noexcept;
    void LogArgument(core::Span<core::Byte const> const& value, char const* name, char const* unit) noexcept;

    /// An argument like operator<<, which leaves a following WithLocation in effect.
    void LogData(bool const& value) const noexcept;
    void LogData(std::uint8_t const& value) const noexcept;
    void LogData(std::uint16_t const& value) const noexcept;
    void LogData(std::uint32_t const& value) const noexcept;
    void LogData(std::uint64_t const& value) const noexcept;
    void LogData(std::int8_t const& value) const noexcept;
    void LogData(std::int16_t const& value) const noexcept;
    void LogData(std::int32_t const& value) const noexcept;
    void LogData(std::int64_t const& value) const noexcept;
    void LogData(float const& value) const noexcept;
    void LogData(double const& value) const noexcept;
    void LogData(char const* const& value) const noexcept;

    /// Adds "<file> : <line>" as a text, only before the first argument.
    LogStream& WithLocation(core::StringView file, int line) noexcept;
#endif

   private:
    /// The operators' work for an active stream, and the destructor's for a stream with a
    /// handle: out of line, behind the inline test of the stream's own state.
    LogStream& Put(bool value) noexcept;
    LogStream& Put(std::uint8_t value) noexcept;
    LogStream& Put(std::uint16_t value) noexcept;
    LogStream& Put(std::uint32_t value) noexcept;
    LogStream& Put(std::uint64_t value) noexcept;
    LogStream& Put(std::int8_t value) noexcept;
    LogStream& Put(std::int16_t value) noexcept;
    LogStream& Put(std::int32_t value) noexcept;
    LogStream& Put(std::int64_t value) noexcept;
    LogStream& Put(float value) noexcept;
    LogStream& Put(double value) noexcept;
    LogStream& Put(char const* value) noexcept;
    LogStream& Put(core::StringView value) noexcept;
    LogStream& Put(LogRawBuffer const& value) noexcept;
    LogStream& Put(LogHex8 const& value) noexcept;
    LogStream& Put(LogHex16 const& value) noexcept;
    LogStream& Put(LogHex32 const& value) noexcept;
    LogStream& Put(LogHex64 const& value) noexcept;
    LogStream& Put(LogBin8 const& value) noexcept;
    LogStream& Put(LogBin16 const& value) noexcept;
#if ORVA_FLAVOUR_20_11
    LogStream& Put(core::Span<core::Byte const> value) noexcept;
#endif
    void Finish() noexcept;

    void GenerateStreamHandle() noexcept;
    /// When `wanted`, draws a handle and opens the message in the sinks with `start()`.
    template <class Start>
    void Open(bool wanted, Start&& start) noexcept;
    /// Hands one argument to the sinks that hold this message, when it is open.
    template <class Op, class... Args>
    void Pass(Op op, Args const&... args) const noexcept;
    /// Passes one argument on and notes that the message has one.
    template <class Op, class... Args>
    LogStream& Forward(Op op, Args const&... args) noexcept;
    /// Notes that an argument was added, or that a new message began.
    void MarkArgument() noexcept;
    void MarkFresh() noexcept;

    bool active;
    std::uint32_t handle;
    std::uint32_t contextId;
    LogLevel level;
    bool registered;
#if ORVA_FLAVOUR_20_11
    bool empty;
    bool modeled;
#endif
  };

  /// Appends the level's name ("Off" to "Verbose").
  LogStream& operator<<(LogStream& out, LogLevel value) noexcept;
  /// Appends "<domain name> : <code value>".
  LogStream& operator<<(LogStream& out, tovo::core::Error_code const& value) noexcept;
#if ORVA_FLAVOUR_20_11
  /// Appends the specifier's text.
  LogStream& operator<<(LogStream& out, core::InstanceSpecifier const& value) noexcept;
#endif
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
