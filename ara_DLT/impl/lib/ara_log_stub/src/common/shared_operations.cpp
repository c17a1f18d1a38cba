// The operations that the console-printing library and the mock share unchanged; each
// reaches the double's own Logger constructor and LogStream::operator<<.
#include <pthread.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <locale>
#include <mutex>
#include <sstream>

#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "common/console_out.h"
#include "common/stub_texts.h"
#include "tovo/core/error_code.h"
#if ORVA_FLAVOUR_20_11
#include "ara/core/instance_specifier.h"
#endif

namespace {
// The console's lock is the last that the thread that forks takes (fork handlers run in the
// reverse order of their registration, and this one comes first): a thread may print while
// it holds any other lock of the double, and never takes one while it prints.
void lock_console() { ara::log::stub::console_mutex().lock(); }
void unlock_console() { ara::log::stub::console_mutex().unlock(); }
[[maybe_unused]] bool const console_held_across_fork =
    ::pthread_atfork(lock_console, unlock_console, unlock_console) == 0;

// std::cout's fill character is set by the first call of fill(), which writes it: set here,
// as the double loads, before any thread prints, so that printing threads only read it.
[[maybe_unused]] char const cout_fill_set = std::cout.fill();

// The dummy logger is made under `dummy_birth`, which the thread that forks holds across
// the fork, so that a child never finds it half made.
std::atomic<bool> dummy_made{false};
std::mutex dummy_birth;

ara::log::Logger& made_dummy() noexcept {
  static ara::log::stub::Immortal<ara::log::Logger> dummy{ara::core::StringView{"STUB"},
                                                          ara::core::StringView{"dummy default logging context"},
                                                          ara::log::LogLevel::kVerbose};
  return dummy.get();
}

void lock_birth() { dummy_birth.lock(); }
void unlock_birth() { dummy_birth.unlock(); }
[[maybe_unused]] bool const birth_held_across_fork = ::pthread_atfork(lock_birth, unlock_birth, unlock_birth) == 0;
}  // namespace

ara::log::Logger& GetDummyLogger() noexcept {
  if (!dummy_made.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock{dummy_birth};
    made_dummy();
    dummy_made.store(true, std::memory_order_release);
  }
  return made_dummy();
}

std::string SpanByteToString(ara::core::Span<ara::core::Byte const> const& span) {
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text << '"';
  for (auto const byte : span) {
    text << std::hex << std::setw(2) << std::setfill('0') << static_cast<unsigned>(byte) << '\'';
  }
  std::string out = text.str();
  out.back() = '"';
  return out + " ";
}

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  Logger::~Logger() noexcept = default;
  void Logger::UnregisterFromDlt() noexcept {}

  LogStream& operator<<(LogStream& out, LogLevel value) noexcept {
    static constexpr std::array<char const*, 7> kNames{"Off", "Fatal", "Error", "Warn", "Info", "Debug", "Verbose"};
    auto const n = static_cast<std::uint8_t>(value);
    if (n < kNames.size()) return out << kNames[n];
    return out << n;
  }

  LogStream& operator<<(LogStream& out, tovo::core::Error_code const& value) noexcept {
    try {
      std::string const text = std::string{value.Domain().Name()} + " : " + std::to_string(value.Value());
      return out << text.c_str();
    } catch (std::exception const&) {
      return out;
    }
  }

#if ORVA_FLAVOUR_20_11
  LogStream& operator<<(LogStream& out, core::InstanceSpecifier const& value) noexcept {
    return out << value.ToString();
  }
#endif
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
