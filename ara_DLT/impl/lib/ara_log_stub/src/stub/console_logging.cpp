// The console-printing form of the ara::log interface: every call is printed as text on
// standard output; nothing is configured, registered or filtered.
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "ara/log/logging.h"
#include "common/console_out.h"
#include "common/stub_texts.h"
#include "stub/console_print.h"
#include "stub/thread_numbers.h"

namespace {

// Both are ANSI colour sequences: text printed after kBlue stays blue until kReset follows, so
// each use below closes what it opens.
constexpr char kBlue[] = "\x1b[34m";
constexpr char kReset[] = "\x1b[0m";

// Incremented before it is read, so the start at 0 makes 1 the first id; atomic because threads
// may open streams at the same time.
std::atomic<std::uint32_t> stream_counter{0};

}  // namespace

namespace ara::log::stub {
namespace {
// fork copies the tables' locks as other threads hold them: the forking thread holds all
// three across it, so that a child finds them free for its own messages.
void lock_tables() {
  // pthread_atfork runs this in the forking thread just before the fork. The accessor builds a
  // table that no thread has used yet, so this also works in a process that has not logged.
  thread_numbers<Stream_kind::kPlain>().lock();
  thread_numbers<Stream_kind::kModeled>().lock();
  thread_numbers<Stream_kind::kTrace>().lock();
}
void unlock_tables() {
  // Runs after the fork in the parent and in the child. The child's only thread is the copy of the
  // one that took the locks, so it can release them.
  thread_numbers<Stream_kind::kTrace>().unlock();
  thread_numbers<Stream_kind::kModeled>().unlock();
  thread_numbers<Stream_kind::kPlain>().unlock();
}
// Initialising this constant is what registers the handlers; it is true when pthread_atfork
// returned 0.
[[maybe_unused]] bool const tables_held_across_fork = ::pthread_atfork(lock_tables, unlock_tables, unlock_tables) == 0;
}  // namespace
}  // namespace ara::log::stub

// The level's numeric value is the index into the table, so the rows must keep the order of the
// enumerators, from 0: value 2 gives "Error" in red, then kReset.
std::string LogLevelToString(ara::log::LogLevel level) {
  struct Entry {
    char const* colour;
    char const* name;
  };
  static constexpr Entry kLevels[] = {{"\x1b[34m", "Off"},    {"\x1b[31m", "Fatal"}, {"\x1b[31m", "Error"},
                                      {"\x1b[34m", "Warn"},   {"\x1b[34m", "Info"},  {"\x1b[32m", "Debug"},
                                      {"\x1b[32m", "Verbose"}};
  auto const n = static_cast<std::uint8_t>(level);
  // Seven rows make 6 the last valid value; 7 or more, possible through a cast, gives an empty
  // text without colour codes instead of reading past the table.
  if (n >= std::size(kLevels)) return {};
  return std::string{kLevels[n].colour} + kLevels[n].name + kReset;
}

std::string TraceTypeToString(ara::log::TraceType type) {
  static constexpr char const* kNames[] = {"Variable", "FunctionIn", "FunctionOut", "State", "VFB"};
  auto const n = static_cast<std::uint8_t>(type);
  // Trace types count from 1, hence the shift below: 4 reads kNames[3], "State". A 0, which would
  // index -1, and values above 5 give an empty text.
  if (n < 1 || n > 5) return {};
  return std::string{kBlue} + kNames[n - 1] + kReset;
}

namespace ara::log {

namespace stub {
template <Stream_kind Kind>
void print_time_and_thread(std::ostream& out) {
  // This is wall-clock time, so setting the system's clock can make the stamps go backwards
  // between messages.
  auto const ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // A thread gets its number with its first message of this kind, so the same thread can be T0 in
  // one table and T2 in another.
  auto const number = thread_numbers<Kind>().of_this_thread();
  // In plain decimal, whatever the locale of std::cout.
  out << std::to_string(ms) << " T" << std::to_string(number) << ' ';
}
// The header only declares this template, so other source files link against these instantiations;
// a new Stream_kind needs its own line here.
template void print_time_and_thread<Stream_kind::kPlain>(std::ostream&);
template void print_time_and_thread<Stream_kind::kModeled>(std::ostream&);
template void print_time_and_thread<Stream_kind::kTrace>(std::ostream&);

// Never 0: a stream ends its line when its handle is not 0.
std::uint32_t next_stream_id() noexcept {
  std::uint32_t id = ++stream_counter;
  // After 4294967295 the counter wraps to 0; the loop skips that and returns 1, or a later number
  // if other threads have counted on meanwhile.
  while (id == 0)
    id = ++stream_counter;
  return id;
}
}  // namespace stub

ORVA_FLAVOUR_NAMESPACE {
  // The entry points take their strings by value: their signatures are the interface.
  // NOLINTBEGIN(performance-unnecessary-value-param)
  void InitLogging(std::string appId, std::string appDescription, LogLevel appDefLogLevel, LogMode logMode,
                   std::string directoryPath) noexcept {
    char const* mode = nullptr;
    // Just the single values 1, 2 and 4 have a name. With another, say 3, mode stays null and the
    // banner reads "LogMode: , directoryPath: ".
    switch (static_cast<std::uint8_t>(logMode)) {
      case 1:
        mode = "Remote";
        break;
      case 2:
        mode = "File";
        break;
      case 4:
        mode = "Console";
        break;
      default:
        break;
    }
    // The whole banner is one print call, because pieces printed by separate calls may mix with
    // those of other threads.
    stub::print([&](std::ostream& out) {
      out << kBlue << "App logging framework" << kReset << " with appId: " << kBlue << appId << kReset
          << ", appDescription: " << kBlue << appDescription << kReset
          << ", appDefLogLevel: " << LogLevelToString(appDefLogLevel) << ", LogMode: ";
      if (mode != nullptr) out << kBlue << mode << kReset;
      out << ", directoryPath: " << kBlue << directoryPath << kReset << "initialized\n";
    });
  }

  Logger& CreateLogger(std::string ctxId, std::string /*ctxDescription*/) noexcept {
    // Whatever the id, the result is the same dummy logger: the id goes into this line only, the
    // description nowhere.
    stub::print([&](std::ostream& out) { out << "Logging ctxId: " << ctxId << '\n'; });
    return GetDummyLogger();
  }
  // NOLINTEND(performance-unnecessary-value-param)

  Logger& CreateLogger(core::StringView ctxId, core::StringView /*ctxDescription*/, LogLevel /*level*/) noexcept {
    stub::print([&](std::ostream& out) {
      out << "Logging ctxId: ";
      out.write(ctxId.data(), static_cast<std::streamsize>(ctxId.size()));
      out << '\n';
    });
    return GetDummyLogger();
  }

  bool IsLogEnabled(LogLevel /*logLevel*/) noexcept { return true; }

  LogStream LogFatal() noexcept { return LogStream{LogLevel::kFatal, GetDummyLogger()}; }
  LogStream LogError() noexcept { return LogStream{LogLevel::kError, GetDummyLogger()}; }
  LogStream LogWarn() noexcept { return LogStream{LogLevel::kWarn, GetDummyLogger()}; }
  LogStream LogInfo() noexcept { return LogStream{LogLevel::kInfo, GetDummyLogger()}; }
  LogStream LogDebug() noexcept { return LogStream{LogLevel::kDebug, GetDummyLogger()}; }
  LogStream LogVerbose() noexcept { return LogStream{LogLevel::kVerbose, GetDummyLogger()}; }

  Logger::Logger(core::StringView ctxId, core::StringView ctxDescription, LogLevel ctxDefLogLevel) noexcept
      : registered{false}, contextId{0} {
    stub::print([&](std::ostream& out) {
      // The arguments go only into this line: whatever is passed, registered is false and
      // contextId is 0.
      out << kBlue << "Logger" << kReset << " with ctxId: " << kBlue;
      out.write(ctxId.data(), static_cast<std::streamsize>(ctxId.size()));
      out << kReset << ", ctxDescription: " << kBlue;
      out.write(ctxDescription.data(), static_cast<std::streamsize>(ctxDescription.size()));
      out << kReset << ", ctxDefLogLevel: " << LogLevelToString(ctxDefLogLevel) << " created\n";
    });
  }

  bool Logger::IsLogEnabled(LogLevel /*logLevel*/) const noexcept { return true; }

  // A moved-from stream keeps its handle: the console double ends its line too.
  LogStream::LogStream(LogStream && other) noexcept
      : active{true},
        handle{other.handle},
        contextId{0},
        level{LogLevel::kOff},
        registered{false}
#if ORVA_FLAVOUR_20_11
        ,
        empty{true},
        modeled{false}
#endif
  {
  }

  void LogStream::Finish() noexcept {
    // Put has already printed the arguments piece by piece, so only the line end is left. Unlike
    // std::endl, this asks for no flush.
    stub::print([](std::ostream& out) { out << out.widen('\n'); });
  }

  void LogStream::Flush() noexcept { std::cout.flush(); }

  LogStream& LogStream::Put(bool v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::uint8_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::uint16_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::uint32_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::uint64_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::int8_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::int16_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::int32_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(std::int64_t v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(float v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(double v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(char const* v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(core::StringView v) noexcept { return Forward(stub::Print{}, v); }
  LogStream& LogStream::Put(LogRawBuffer const& v) noexcept { return Forward(stub::Print{}, v); }
  // Hexadecimal and binary values print as their plain numbers.
  LogStream& LogStream::Put(LogHex8 const& v) noexcept { return Forward(stub::Print{}, v.value); }
  LogStream& LogStream::Put(LogHex16 const& v) noexcept { return Forward(stub::Print{}, v.value); }
  LogStream& LogStream::Put(LogHex32 const& v) noexcept { return Forward(stub::Print{}, v.value); }
  LogStream& LogStream::Put(LogHex64 const& v) noexcept { return Forward(stub::Print{}, v.value); }
  LogStream& LogStream::Put(LogBin8 const& v) noexcept { return Forward(stub::Print{}, v.value); }
  LogStream& LogStream::Put(LogBin16 const& v) noexcept { return Forward(stub::Print{}, v.value); }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
