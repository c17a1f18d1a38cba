#pragma once
/// How the console-printing library shows one argument, shared by the stream operators of
/// both flavours and the named and data forms of 20-11.

#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>

#include "ara/log/log_stream.h"
#include "common/console_out.h"
#include "common/stub_texts.h"

namespace ara::log::stub {

/// Booleans as the digit 1 or 0, bytes as one raw character, other integers in decimal,
/// floating point through double.
template <class T>
void print_value(std::ostream& out, T const& v) {
  static_assert(std::is_arithmetic_v<T>, "texts, views and buffers have overloads of their own");
  if constexpr (std::is_same_v<T, bool>) {
    out << v;
  } else if constexpr (std::is_integral_v<T> && sizeof(T) == 1) {
    out << static_cast<char>(v);
  } else if constexpr (std::is_floating_point_v<T>) {
    out << static_cast<double>(v);
  } else if constexpr (std::is_signed_v<T>) {
    out << static_cast<std::int64_t>(v);
  } else {
    out << static_cast<std::uint64_t>(v);
  }
}
/// A null text prints nothing.
inline void print_value(std::ostream& out, char const* v) {
  if (v != nullptr) out << v;
}
inline void print_value(std::ostream& out, core::StringView const& v) {
  out.write(v.data(), static_cast<std::streamsize>(v.size()));
}
inline void print_value(std::ostream& out, std::string const& v) { out << v; }
inline void print_value(std::ostream& out, LogRawBuffer const& b) {
  if (b.buffer != nullptr) out.write(static_cast<char const*>(b.buffer), b.size);
}
inline void print_value(std::ostream& out, core::Span<core::Byte const> const& v) { out << SpanByteToString(v); }

/// An argument of `operator<<` or `LogData`.
struct Print {
  template <class T>
  void operator()(std::ostream& out, T const& v) const {
    print_value(out, v);
  }
};

/// A named argument: "name: " when there is a name, the value, " unit" when there is a unit.
struct Print_named {
  template <class T>
  void operator()(std::ostream& out, T const& v, char const* name, char const* unit = nullptr) const {
    if (name != nullptr) out << name << ": ";
    print_value(out, v);
    if (unit != nullptr) out << ' ' << unit;
  }
};

}  // namespace ara::log::stub

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  /// Every printed argument begins with one blank and counts as an argument.
  template <class Op, class... Args>
  LogStream& LogStream::Forward(Op print, Args const&... args) noexcept {
    stub::print([&](std::ostream& out) {
      out << ' ';
      print(out, args...);
    });
    MarkArgument();
    return *this;
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
