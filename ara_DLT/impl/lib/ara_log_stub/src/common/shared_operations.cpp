// The operations that the console-printing library and the mock share unchanged; each
// reaches the double's own Logger constructor and LogStream::operator<<.
#include <array>
#include <cstdio>
#include <iomanip>
#include <sstream>

#include "ara/log/log_stream.h"
#include "ara/log/logger.h"
#include "common/stub_texts.h"
#include "tovo/core/error_code.h"
#if ORVA_FLAVOUR_20_11
#include "ara/core/instance_specifier.h"
#endif

ara::log::Logger& GetDummyLogger() noexcept {
  static ara::log::stub::Immortal<ara::log::Logger> dummy{ara::core::StringView{"STUB"},
                                                          ara::core::StringView{"dummy default logging context"},
                                                          ara::log::LogLevel::kVerbose};
  return dummy.get();
}

std::string SpanByteToString(ara::core::Span<ara::core::Byte const> const& span) {
  std::ostringstream text;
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
