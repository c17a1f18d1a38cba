/*
 * Converts numbers to text and text to numbers with the C library. Every to_string goes through
 * format, and every sto* function through convert_text, which turns C error signals into
 * exceptions.
 */
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "ara/core/string.h"

namespace ara::core {
namespace {

/// The text that `print` (an snprintf with its format) writes, however long.
template <class Print>
String format(Print print) {
  char buffer[64];
  int const n = print(buffer, sizeof buffer);
  if (n < 0) return {};
  // snprintf's count leaves out the NUL, so 63 characters fit the buffer and 64 need the second
  // pass.
  if (static_cast<std::size_t>(n) < sizeof buffer) return String(buffer, static_cast<std::size_t>(n));
  String text(static_cast<std::size_t>(n), '\0');
  // The size includes the NUL, which lands on the string's own terminator. The largest double
  // takes this path, with 316 characters.
  print(text.data(), text.size() + 1);
  return text;
}

/// Runs `convert` (a strtol-like call) on the text up to its first NUL and applies the
/// standard library's rules: nothing consumed is invalid_argument, ERANGE or a value
/// outside `fits` is out_of_range, both naming `function`.
template <class Convert, class Fits>
auto convert_text(char const* function, String const& text, std::size_t* position, Convert convert, Fits fits) {
  std::string copy{text.c_str()};
  char const* begin = copy.c_str();
  // strtol leaves the end untouched for a base it rejects: that is "nothing consumed".
  char* end = copy.data();
  int const saved_errno = errno;
  // Cleared so that an ERANGE seen below can only come from this conversion.
  errno = 0;
  auto const value = convert(begin, &end);
  if (end == begin) throw std::invalid_argument(function);
  if (errno == ERANGE || !fits(value)) throw std::out_of_range(function);
  // Counts skipped leading blanks too: "  42x" gives 42 and position 4.
  if (position != nullptr) *position = static_cast<std::size_t>(end - begin);
  // Gives the caller's errno back when the conversion succeeded without setting it.
  if (errno == 0) errno = saved_errno;
  return value;
}

// For conversions that need no narrower range, ERANGE alone decides.
constexpr auto always = [](auto) { return true; };

}  // namespace

String to_string(int value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%d", value); });
}
String to_string(long value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%ld", value); });
}
String to_string(unsigned int value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%u", value); });
}
String to_string(unsigned long value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%lu", value); });
}
// "%f" prints six decimals, so 0.1f gives "0.100000".
String to_string(float value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%f", static_cast<double>(value)); });
}
String to_string(double value) {
  return format([value](char* b, std::size_t n) { return std::snprintf(b, n, "%f", value); });
}

// Parses as long, then narrows: where long has 64 bits, "2147483648" parses but fails fits_int and
// throws out_of_range.
int stoi(String const& text, std::size_t* position, int base) {
  auto const fits_int = [](long v) { return v >= INT_MIN && v <= INT_MAX; };
  return static_cast<int>(convert_text(
      "stoi", text, position, [base](char const* s, char** e) { return std::strtol(s, e, base); }, fits_int));
}
long stol(String const& text, std::size_t* position, int base) {
  return convert_text(
      "stol", text, position, [base](char const* s, char** e) { return std::strtol(s, e, base); }, always);
}
long long stoll(String const& text, std::size_t* position, int base) {
  return convert_text(
      "stoll", text, position, [base](char const* s, char** e) { return std::strtoll(s, e, base); }, always);
}
// strtoul accepts a minus sign and negates in the unsigned type, so "-1" gives ULONG_MAX.
unsigned long stoul(String const& text, std::size_t* position, int base) {
  return convert_text(
      "stoul", text, position, [base](char const* s, char** e) { return std::strtoul(s, e, base); }, always);
}
unsigned long long stoull(String const& text, std::size_t* position, int base) {
  return convert_text(
      "stoull", text, position, [base](char const* s, char** e) { return std::strtoull(s, e, base); }, always);
}
float stof(String const& text, std::size_t* position) {
  return convert_text(
      "stof", text, position, [](char const* s, char** e) { return std::strtof(s, e); }, always);
}
double stod(String const& text, std::size_t* position) {
  return convert_text(
      "stod", text, position, [](char const* s, char** e) { return std::strtod(s, e); }, always);
}
// Parsing and the ERANGE test run in long double; the conversion to double comes last.
double stold(String const& text, std::size_t* position) {
  return static_cast<double>(convert_text(
      "stold", text, position, [](char const* s, char** e) { return std::strtold(s, e); }, always));
}

}  // namespace ara::core
