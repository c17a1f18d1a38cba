#pragma once
/// The vocabulary of ara::log: levels, modes, trace types and the argument wrappers.
/// These are plain values, the same in both flavours.

#include <cstdint>
#include <type_traits>

namespace ara::log {

/// Severity of a message; levels compare as unsigned 8-bit numbers (Off is the lowest).
enum class LogLevel : std::uint8_t {
  kOff = 0,
  kFatal = 1,
  kError = 2,
  kWarn = 3,
  kInfo = 4,
  kDebug = 5,
  kVerbose = 6,
};

/// Where messages go: a bit set of the relay (remote), the DLT file and the console.
enum class LogMode : std::uint8_t {
  kRemote = 1,
  kFile = 2,
  kConsole = 4,
};

constexpr LogMode operator|(LogMode a, LogMode b) noexcept {
  return static_cast<LogMode>(static_cast<std::uint8_t>(a) | static_cast<std::uint8_t>(b));
}
/// The common bits, as a number, so that `if (mode & LogMode::kFile)` reads naturally.
constexpr std::underlying_type_t<LogMode> operator&(LogMode a, LogMode b) noexcept {
  return static_cast<std::uint8_t>(static_cast<std::uint8_t>(a) & static_cast<std::uint8_t>(b));
}

/// Kinds of trace message; only the values 1 to 5 are valid.
enum class TraceType : std::uint8_t {
  kVariable = 1,
  kFunctionIn = 2,
  kFunctionOut = 3,
  kState = 4,
  kVfb = 5,
};

/// Raw bytes to log; the caller keeps them alive while the argument is streamed.
struct LogRawBuffer {
  void const* buffer;
  std::uint16_t size;
};

/// An unsigned value logged in hexadecimal.
struct LogHex8 {
  std::uint8_t value;
};
struct LogHex16 {
  std::uint16_t value;
};
struct LogHex32 {
  std::uint32_t value;
};
struct LogHex64 {
  std::uint64_t value;
};

/// An unsigned value logged in binary.
struct LogBin8 {
  std::uint8_t value;
};
struct LogBin16 {
  std::uint16_t value;
};

}  // namespace ara::log
