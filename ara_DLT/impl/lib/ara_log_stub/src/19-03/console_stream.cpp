/*
 * Starts one console line per log stream: building a LogStream prints the time-and-thread prefix
 * and then the level in brackets, and the Logger methods differ only in the level they pass. The
 * logger is ignored, so no threshold is applied here. The level appears only in that printed head,
 * as the member stays kOff, and marking arguments changes nothing in this flavour.
 */
#include <ostream>

#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "common/console_out.h"
#include "common/stub_texts.h"
#include "stub/thread_numbers.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  LogStream::LogStream(LogLevel logLevel, Logger const& /*logger*/) noexcept
      : active{true}, handle{stub::next_stream_id()}, contextId{0}, level{LogLevel::kOff}, registered{false} {
    stub::print([&](std::ostream& out) {
      stub::print_time_and_thread<stub::Stream_kind::kPlain>(out);
      out << '[' << LogLevelToString(logLevel) << "] ";
    });
  }

  void LogStream::MarkArgument() noexcept {}
  void LogStream::MarkFresh() noexcept {}

  LogStream Logger::LogFatal() noexcept { return LogStream{LogLevel::kFatal, *this}; }
  LogStream Logger::LogError() noexcept { return LogStream{LogLevel::kError, *this}; }
  LogStream Logger::LogWarn() noexcept { return LogStream{LogLevel::kWarn, *this}; }
  LogStream Logger::LogInfo() noexcept { return LogStream{LogLevel::kInfo, *this}; }
  LogStream Logger::LogDebug() noexcept { return LogStream{LogLevel::kDebug, *this}; }
  LogStream Logger::LogVerbose() noexcept { return LogStream{LogLevel::kVerbose, *this}; }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
