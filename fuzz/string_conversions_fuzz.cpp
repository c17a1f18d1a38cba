// Any bytes to every ara::core string-to-number conversion: only std::invalid_argument and
// std::out_of_range may escape, each naming its function, and a success reports a
// position inside the text before its first NUL.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "ara/core/string.h"

namespace {

void require(bool condition, char const* function, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "string_conversions_fuzz: %s: %s\n", function, what);
    std::abort();
  }
}

template <class Convert>
void probe(char const* function, ara::core::String const& text, Convert convert) {
  std::size_t position = ~std::size_t{0};
  try {
    convert(text, &position);
    require(position >= 1 && position <= std::strlen(text.c_str()), function, "position outside the text");
  } catch (std::invalid_argument const& e) {
    require(std::strcmp(e.what(), function) == 0, function, "invalid_argument names another function");
  } catch (std::out_of_range const& e) {
    require(std::strcmp(e.what(), function) == 0, function, "out_of_range names another function");
  }
  // Anything else escapes and ends the run as a finding.
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks a base for the integer conversions: 0 or 2 to 36. (A base that
  // strtol rejects leaves its end pointer unset, and the sanitizer's strtol then reports
  // an arbitrary end, so such bases are not fuzzed here.)
  int const pick = data[0] % 36;
  int const base = pick == 1 ? 0 : pick == 0 ? 36 : pick;
  ara::core::String const text{std::string(reinterpret_cast<char const*>(data) + 1, size - 1)};
  using S = ara::core::String;
  probe("stoi", text, [base](S const& t, std::size_t* p) { return ara::core::stoi(t, p, base); });
  probe("stol", text, [base](S const& t, std::size_t* p) { return ara::core::stol(t, p, base); });
  probe("stoll", text, [base](S const& t, std::size_t* p) { return ara::core::stoll(t, p, base); });
  probe("stoul", text, [base](S const& t, std::size_t* p) { return ara::core::stoul(t, p, base); });
  probe("stoull", text, [base](S const& t, std::size_t* p) { return ara::core::stoull(t, p, base); });
  probe("stof", text, [](S const& t, std::size_t* p) { return ara::core::stof(t, p); });
  probe("stod", text, [](S const& t, std::size_t* p) { return ara::core::stod(t, p); });
  probe("stold", text, [](S const& t, std::size_t* p) { return ara::core::stold(t, p); });
  return 0;
}
