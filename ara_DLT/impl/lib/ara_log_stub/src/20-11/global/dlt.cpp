/*
 * Gives the googlemock class Dlt default actions that make it work as a small in-memory logger. A
 * newLogStream call opens a record under a stream id, the stream and LogData calls append text to
 * it, and Flush closes it through finish, which may print the text and then passes it to
 * newMessage, where a test can set expectations. The mutex of the single instance guards the
 * records, the loggers and the default level, and stays locked during newMessage. Instance also
 * registers the fork handlers and the check at exit, after which retired() returns true.
 */
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "ara/core/string.h"
#include "common/console_out.h"
#include "common/stub_texts.h"
#include "mock/dlt.h"
#include "mock_state.h"

namespace mock {
namespace {

using ::testing::_;
using ::testing::A;

// ANSI escape sequences for the ids and descriptions in console lines. Each coloured part has to
// be followed by kReset, or the colour runs on into the text after it.
constexpr char kGreen[] = "\x1b[32m";
constexpr char kReset[] = "\x1b[0m";

// Atomic because retired() reads it without taking a lock, possibly while another thread is
// running the exit handler.
std::atomic<bool> exiting{false};
// pthread_atfork takes plain functions without arguments, so the handlers reach the mock through
// this pointer.
Dlt* the_instance = nullptr;

// fork copies the locks as other threads hold them. The forking thread takes the mock's
// lock and then googletest's, in the order that a default calling newMessage takes them,
// so that a child finds both free for its own messages and for the check at its exit.
void lock_for_fork() {
  // The pointer is set by now: Instance() stores it before it registers this handler.
  the_instance->mutex.lock();
  ::testing::internal::g_gmock_mutex.Lock();
}
// Runs in the parent and in the child, each of which has its own copy of both locks to release.
// The order is the reverse of the locking.
void unlock_after_fork() {
  ::testing::internal::g_gmock_mutex.Unlock();
  the_instance->mutex.unlock();
}

// Only expectations are cleared; the ON_CALL defaults survive, so a message logged later during
// exit still finds its default action.
void verify_at_exit() {
  ::testing::Mock::VerifyAndClearExpectations(&Dlt::Instance());
  // Set after the check, so retired() stays false while expectations are still being verified.
  exiting.store(true);
}

// Verifies when googletest's run ends, so that an unmet expectation fails the run before
// its verdict and in its exit status; the check at exit is for a program without a run.
struct Verify_before_the_verdict : ::testing::Environment {
  // Since this clears the expectations, the later check at exit does not report the same unmet
  // ones again. If nothing has used the mock yet, Instance() creates it here.
  void TearDown() override { ::testing::Mock::VerifyAndClearExpectations(&Dlt::Instance()); }
};
// googletest owns and deletes the environment.
[[maybe_unused]] ::testing::Environment* const verifier =
    ::testing::AddGlobalTestEnvironment(new Verify_before_the_verdict);

// Casts each integer type to one fundamental type, so that the call to to_string names exactly one
// overload. The narrow types and bool go through int: a uint8_t of 65 is passed as the number 65
// and not as a character, and true is passed as 1. Float and double reach the last branch
// unchanged.
template <class T>
std::string piece_of(T const& value) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::uint8_t> || std::is_same_v<T, std::uint16_t> ||
                std::is_same_v<T, std::int8_t> || std::is_same_v<T, std::int16_t> || std::is_same_v<T, std::int32_t>) {
    return ara::core::to_string(static_cast<int>(value));
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return ara::core::to_string(static_cast<unsigned int>(value));
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return ara::core::to_string(static_cast<unsigned long>(value));
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    return ara::core::to_string(static_cast<long>(value));
  } else {
    return ara::core::to_string(value);
  }
}

}  // namespace

bool retired() noexcept { return exiting.load(); }

// Writes a fixed width of two digits per byte, leading zeros included. For a uint8_t of 0x2F the
// shift starts at 4 and yields '2', then 0 yields 'F'; a uint16_t of 0x0A gives "000A".
template <class T>
std::string LogHex(T value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  // The counter must be signed: the loop ends when it reaches -4, which an unsigned one would
  // never do.
  for (int shift = static_cast<int>(sizeof(T) * 8) - 4; shift >= 0; shift -= 4) {
    text += kDigits[(static_cast<std::uint64_t>(value) >> static_cast<unsigned>(shift)) & 0xFU];
  }
  return text;
}
// The template body is visible only in this source file, so other files can link to these four
// instantiations and no others. A further width needs its own line here.
template std::string LogHex<std::uint8_t>(std::uint8_t);
template std::string LogHex<std::uint16_t>(std::uint16_t);
template std::string LogHex<std::uint32_t>(std::uint32_t);
template std::string LogHex<std::uint64_t>(std::uint64_t);

// The function-local statics make each step run once, even when several threads make the first
// call. NiceMock keeps googlemock from warning about calls that have no expectation.
Dlt& Dlt::Instance() {
  static ara::log::stub::Immortal<::testing::NiceMock<Dlt>> instance;
  static bool const held_across_fork = [] {
    // Must come before the registration below, as a fork in another thread may run the handlers as
    // soon as they are registered.
    the_instance = &instance.get();
    return ::pthread_atfork(lock_for_fork, unlock_after_fork, unlock_after_fork) == 0;
  }();
  // The variable exists so that its initializer runs once; its value is not acted on.
  static_cast<void>(held_across_fork);
  // Registered after `instance` is constructed. Exit handlers run in reverse order, interleaved
  // with the destruction of statics, so the check comes before anything built earlier is
  // destroyed.
  static bool const verified_at_exit = std::atexit(verify_at_exit) == 0;
  static_cast<void>(verified_at_exit);
  return instance.get();
}

// AllowLeak stops googlemock from reporting at program end that this mock was never deleted.
Dlt::Dlt() {
  ::testing::Mock::AllowLeak(this);
  set_defaults();
}

Dlt::~Dlt() {
  messages.clear();
  loggers.clear();
}

// Every piece carries a blank behind it as separator: "a" and "12" give "a 12 ", and finish
// removes the last blank.
void Dlt::append(std::uint32_t streamId, std::string const& piece) {
  std::lock_guard<std::mutex> lock{mutex};
  messages[streamId].text += piece + " ";
}

// Name "speed", piece "5" and unit "km/h" append "speed: 5 km/h ". A null name or unit leaves out
// just that part.
void Dlt::append_named(std::uint32_t streamId, char const* name, std::string const& piece, char const* unit) {
  std::lock_guard<std::mutex> lock{mutex};
  auto& text = messages[streamId].text;
  if (name != nullptr) text += std::string{name} + ": ";
  text += piece + " ";
  if (unit != nullptr) text += std::string{unit} + " ";
}

// Takes the mutex itself and holds it to the end, so callers must not have it locked.
void Dlt::finish(std::uint32_t streamId) {
  std::lock_guard<std::mutex> lock{mutex};
  auto& record = messages[streamId];
  // A second flush of the same stream ends here, because the first one cleared `active`. Only a
  // newLogStream call sets it again.
  if (!record.active) return;
  // Removes the separator behind the last piece. The check is needed because pop_back on an empty
  // string is undefined.
  if (!record.text.empty()) record.text.pop_back();
  // Compares numeric values: a record is printed when its level is not above the default one. This
  // filters the console alone; newMessage receives every active record.
  if (consoleEnabled && static_cast<std::uint8_t>(defaultLogLevel) >= static_cast<std::uint8_t>(record.level)) {
    ara::log::stub::print([&](std::ostream& out) {
      // c_str() ends the printed text at the first null character, while newMessage below gets the
      // text in full length.
      out << "[" << LogLevelToString(record.level) << "] " << record.text.c_str() << '\n';
    });
  }
  // Runs with the mutex held, and std::mutex is not recursive. An action that a test puts on
  // newMessage must therefore not log through this mock, or it blocks on its own lock.
  newMessage(tovo::core::BasicString<char>{std::move(record.text)}, record.level);
  // A moved-from string has an unspecified value, so it is cleared to make the record definitely
  // empty.
  record.text.clear();
  record.active = false;
}

// ON_CALL sets behaviour without expecting any call. Later ON_CALL statements win over earlier
// ones, so a test can replace a single default and keep the rest.
void Dlt::set_defaults() {
  ON_CALL(*this, InitLogging(_, _, _, _, _))
      .WillByDefault([this](std::string& appId, std::string& appDescription, LogLevel level, LogMode mode,
                            std::string& /*directoryPath*/) {
        std::string const& id = appId;
        std::string const& description = appDescription;
        std::lock_guard<std::mutex> lock{mutex};
        defaultLogLevel = level;
        // The level has been stored already, so it applies without a console too. `consoleEnabled`
        // is left as it was, and no branch here turns it off.
        if ((mode & LogMode::kConsole) == 0) return;
        consoleEnabled = true;
        std::cout.setf(std::ios::left, std::ios::adjustfield);  // and it stays so
        ara::log::stub::print([&](std::ostream& out) {
          out << "InitLogging appId: " << kGreen << id << kReset << ", appDescription: '" << kGreen << description
              << kReset << "', defaultLogLevel: " << LogLevelToString(level) << '\n';
        });
      });
  // The overloads of a mocked method are told apart by the types in A<T>(); a bare `_` would be
  // ambiguous between them.
  ON_CALL(*this, CreateLogger(A<std::string const&>(), A<std::string const&>()))
      .WillByDefault([this](std::string const& id, std::string const& description) -> Logger& {
        std::lock_guard<std::mutex> lock{mutex};
        // This overload has no level of its own and uses the current default, so InitLogging has
        // to run first for its level to count here.
        loggers.push_back(
            std::make_unique<Logger>(StringView{id.c_str()}, StringView{description.c_str()}, defaultLogLevel));
        if (consoleEnabled) {
          ara::log::stub::print([&](std::ostream& out) {
            out << "Logger ctxId: " << kGreen << id << kReset << ", ctxDescription: '" << kGreen << description
                << kReset << "'\n";
          });
        }
        // The list holds unique_ptrs, so the returned reference stays valid when later loggers
        // make the list grow.
        return *loggers.back();
      });
  ON_CALL(*this, CreateLogger(A<StringView>(), A<StringView>(), A<LogLevel>()))
      .WillByDefault([this](StringView id, StringView description, LogLevel level) -> Logger& {
        std::lock_guard<std::mutex> lock{mutex};
        loggers.push_back(std::make_unique<Logger>(id, description, level));
        if (consoleEnabled) {
          std::cout.setf(std::ios::left, std::ios::adjustfield);
          ara::log::stub::print([&](std::ostream& out) {
            // Built from pointer and size, since a view need not be null-terminated.
            out << "Logger ctxId: " << kGreen << std::string{id.data(), id.size()} << kReset << ", ctxDescription: '"
                << kGreen << std::string{description.data(), description.size()} << kReset
                << "', ctxDefLogLevel: " << LogLevelToString(level) << '\n';
          });
        }
        return *loggers.back();
      });
  // Every level counts as enabled, so a test sees all messages; the default level matters only for
  // printing in finish.
  ON_CALL(*this, IsLogEnabled(A<LogLevel>())).WillByDefault([](LogLevel) { return true; });
  ON_CALL(*this, IsLogEnabled(A<LogLevel>(), A<Logger const&>())).WillByDefault([](LogLevel, Logger const&) {
    return true;
  });

  // Streams requested without a logger are built on GetDummyLogger(); the overloads further down
  // use the logger they are given.
  ON_CALL(*this, LogFatal()).WillByDefault([] { return LogStream{LogLevel::kFatal, GetDummyLogger()}; });
  ON_CALL(*this, LogError()).WillByDefault([] { return LogStream{LogLevel::kError, GetDummyLogger()}; });
  ON_CALL(*this, LogWarn()).WillByDefault([] { return LogStream{LogLevel::kWarn, GetDummyLogger()}; });
  ON_CALL(*this, LogInfo()).WillByDefault([] { return LogStream{LogLevel::kInfo, GetDummyLogger()}; });
  ON_CALL(*this, LogDebug()).WillByDefault([] { return LogStream{LogLevel::kDebug, GetDummyLogger()}; });
  ON_CALL(*this, LogVerbose()).WillByDefault([] { return LogStream{LogLevel::kVerbose, GetDummyLogger()}; });
  ON_CALL(*this, LogFatal(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kFatal, l}; });
  ON_CALL(*this, LogError(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kError, l}; });
  ON_CALL(*this, LogWarn(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kWarn, l}; });
  ON_CALL(*this, LogInfo(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kInfo, l}; });
  ON_CALL(*this, LogDebug(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kDebug, l}; });
  ON_CALL(*this, LogVerbose(_)).WillByDefault([](Logger const& l) { return LogStream{LogLevel::kVerbose, l}; });
  ON_CALL(*this, WithLevel(_, _)).WillByDefault([](LogLevel const& level, Logger const& l) {
    return LogStream{level, l};
  });

  ON_CALL(*this, newLogStream(A<LogLevel>(), _, A<std::uint32_t>()))
      .WillByDefault([this](LogLevel level, Logger const&, std::uint32_t id) {
        std::lock_guard<std::mutex> lock{mutex};
        auto& record = messages[id];
        record.active = true;
        record.level = level;
        // An id may still hold pieces from before, which would otherwise show up at the front of
        // the new message.
        record.text.clear();
      });
  ON_CALL(*this, newLogStream(A<LogLevel>(), _, A<std::uint32_t const&>(), _, A<std::uint32_t>()))
      .WillByDefault([this](LogLevel level, Logger const&, std::uint32_t const& messageId, std::string const& name,
                            std::uint32_t id) {
        std::lock_guard<std::mutex> lock{mutex};
        auto& record = messages[id];
        record.active = true;
        record.level = level;
        // Id 7 and name "Door" start the text as "7 Door ". The final blank follows the rule of
        // append, so finish can strip it even if no argument comes.
        record.text = ara::core::to_string(static_cast<unsigned int>(messageId)) + " " + name + " ";
      });
  ON_CALL(*this, newLogStream(A<TraceType const&>(), _, _, _, _))
      .WillByDefault([this](TraceType const& type, Logger const&, std::uint32_t const& messageId,
                            std::string const& name, std::uint32_t id) {
        std::lock_guard<std::mutex> lock{mutex};
        auto& record = messages[id];
        record.active = true;
        // A trace record keeps its type in a field of its own, and its text starts just like that
        // of a modeled message.
        record.traceType = type;
        record.text = ara::core::to_string(static_cast<unsigned int>(messageId)) + " " + name + " ";
      });
  ON_CALL(*this, Flush(_)).WillByDefault([this](std::uint32_t id) { finish(id); });

  // The argument only carries a type, read through decltype; its value is unused. One call
  // installs both the by-value `stream` default and the const-reference `LogData` default, which
  // append the same text.
  auto plain = [this](auto tag) {
    using T = decltype(tag);
    ON_CALL(*this, stream(A<T>(), A<std::uint32_t>())).WillByDefault([this](T v, std::uint32_t id) {
      append(id, piece_of(v));
    });
    ON_CALL(*this, LogData(A<T const&>(), A<std::uint32_t>())).WillByDefault([this](T const& v, std::uint32_t id) {
      append(id, piece_of(v));
    });
  };
  plain(bool{});
  plain(std::uint8_t{});
  plain(std::uint16_t{});
  plain(std::uint32_t{});
  plain(std::uint64_t{});
  plain(std::int8_t{});
  plain(std::int16_t{});
  plain(std::int32_t{});
  plain(std::int64_t{});
  plain(float{});
  plain(double{});
  // A null text appends nothing; a plain byte span appends its text as the named form does.
  ON_CALL(*this, stream(A<char const*>(), A<std::uint32_t>())).WillByDefault([this](char const* v, std::uint32_t id) {
    if (v != nullptr) append(id, v);
  });
  ON_CALL(*this, LogData(A<char const*>(), A<std::uint32_t>())).WillByDefault([this](char const* v, std::uint32_t id) {
    if (v != nullptr) append(id, v);
  });
  ON_CALL(*this, stream(A<Span>(), A<std::uint32_t>())).WillByDefault([this](Span v, std::uint32_t id) {
    append(id, SpanByteToString(v));
  });
  ON_CALL(*this, stream(A<StringView>(), A<std::uint32_t>())).WillByDefault([this](StringView v, std::uint32_t id) {
    append(id, std::string{v.data(), v.size()});
  });
  ON_CALL(*this, stream(A<ara::log::LogRawBuffer const&>(), A<std::uint32_t>()))
      .WillByDefault([this](ara::log::LogRawBuffer const& v, std::uint32_t id) {
        std::lock_guard<std::mutex> lock{mutex};
        // toString is itself mocked and is called here under the mutex, so a replacement action
        // for it must not append to a stream.
        messages[id].text += toString(v) + " ";
      });
  auto hex = [this](auto tag) {
    using W = decltype(tag);
    ON_CALL(*this, stream(A<W const&>(), A<std::uint32_t>())).WillByDefault([this](W const& v, std::uint32_t id) {
      // LogHex deduces the width from the type of `value`, so a one-byte 0x2F appends "0x2F".
      append(id, "0x" + LogHex(v.value));
    });
  };
  hex(ara::log::LogHex8{});
  hex(ara::log::LogHex16{});
  hex(ara::log::LogHex32{});
  hex(ara::log::LogHex64{});
  auto bin = [this](auto tag) {
    using W = decltype(tag);
    ON_CALL(*this, stream(A<W const&>(), A<std::uint32_t>())).WillByDefault([this](W const& v, std::uint32_t id) {
      append(id, ara::core::to_string(static_cast<int>(v.value)));
    });
  };
  bin(ara::log::LogBin8{});
  bin(ara::log::LogBin16{});

  // A bool takes no unit, and the null pointer makes append_named leave that part out.
  ON_CALL(*this, stream(A<bool>(), A<char const*>(), A<std::uint32_t>()))
      .WillByDefault(
          [this](bool v, char const* name, std::uint32_t id) { append_named(id, name, piece_of(v), nullptr); });
  // Works like `plain`, but for the overloads with a name and a unit, either of which may be null.
  auto named = [this](auto tag) {
    using T = decltype(tag);
    ON_CALL(*this, stream(A<T>(), A<char const*>(), A<char const*>(), A<std::uint32_t>()))
        .WillByDefault([this](T v, char const* name, char const* unit, std::uint32_t id) {
          append_named(id, name, piece_of(v), unit);
        });
  };
  named(std::uint8_t{});
  named(std::uint16_t{});
  named(std::uint32_t{});
  named(std::uint64_t{});
  named(std::int8_t{});
  named(std::int16_t{});
  named(std::int32_t{});
  named(std::int64_t{});
  named(float{});
  named(double{});
  ON_CALL(*this, stream(A<char const*>(), A<char const*>(), A<std::uint32_t>()))
      .WillByDefault([this](char const* v, char const* name, std::uint32_t id) {
        // A null text drops the whole argument, its name included.
        if (v != nullptr) append_named(id, name, v, nullptr);
      });
  ON_CALL(*this, stream(A<StringView>(), A<char const*>(), A<std::uint32_t>()))
      .WillByDefault([this](StringView v, char const* name, std::uint32_t id) {
        append_named(id, name, std::string{v.data(), v.size()}, nullptr);
      });
  ON_CALL(*this, stream(A<Span>(), A<char const*>(), A<std::uint32_t>()))
      .WillByDefault(
          [this](Span v, char const* name, std::uint32_t id) { append_named(id, name, SpanByteToString(v), nullptr); });
  ON_CALL(*this, toString(_)).WillByDefault([](ara::log::LogRawBuffer const& v) {
    return RawBufferToString(v.buffer, v.size);
  });
}

}  // namespace mock

// Bytes 0x01 and 0xAB give "RAW[0x01AB]". A null pointer or a size of zero gives "RAW[0x]".
std::string RawBufferToString(void const* data, std::uint16_t size) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text{"RAW[0x"};
  // Read as unsigned char so that a byte of 0x80 or more can't become a negative index into the
  // digits.
  auto const* bytes = static_cast<unsigned char const*>(data);
  for (std::uint16_t i = 0; bytes != nullptr && i < size; ++i) {
    text += kDigits[bytes[i] >> 4U];
    text += kDigits[bytes[i] & 0xFU];
  }
  return text + "]";
}
