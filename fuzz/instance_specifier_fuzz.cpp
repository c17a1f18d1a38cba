// Any bytes as an instance specifier: no crash, and every way of making one agrees with
// a reference of the rules written as one pass over the characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ara/core/instance_specifier.h"

namespace {

// Each input becomes one text that is judged twice: reference() works out a verdict from the
// characters alone, and check() holds the library's factory functions and constructor to it. The
// build flavour picks one of two check() bodies; the first expects a separate error code for each
// kind of bad text, the second a single code for both. A mismatch ends in require(), which prints
// the reason and aborts. The text has to outlive check(), because an accepted specifier is
// compared by the address it points at.
enum class Verdict { valid, bad_path, bad_shortname };

bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool digit(unsigned char c) { return c >= '0' && c <= '9'; }

Verdict reference(unsigned char const* text, std::size_t size) {
  if (size == 0 || text[size - 1] == '/') return Verdict::bad_path;
  // Path errors are sought in the whole text before a shortname is judged, so "1//a" is bad_path
  // although its first character would already fail as a shortname.
  for (std::size_t i = 1; i < size; ++i) {
    if (text[i - 1] == '/' && text[i] == '/') return Verdict::bad_path;
  }
  std::size_t run = 0;  // characters of the current shortname so far
  // One leading slash is skipped; with doubled and trailing slashes ruled out above, no shortname
  // can be empty here.
  for (std::size_t i = text[0] == '/' ? 1 : 0; i < size; ++i) {
    unsigned char const c = text[i];
    if (c == '/') {
      run = 0;
      continue;
    }
    bool const allowed = run == 0 ? letter(c) : letter(c) || digit(c) || c == '_';
    // The count rises only for an allowed character, so the 128th is accepted and the 129th gives
    // bad_shortname.
    if (!allowed || ++run > 128) return Verdict::bad_shortname;
  }
  return Verdict::valid;
}

// Aborts instead of throwing, so a failure inside the try blocks of check() cannot be taken for
// the constructor's own exception.
void require(bool condition, char const* what) {
  if (!condition) {
    std::fprintf(stderr, "instance_specifier_fuzz: %s\n", what);
    std::abort();
  }
}

#if ORVA_FLAVOUR_20_11
using ara::core::CoreErrc;

// Call it only for a rejected text: Verdict::valid would get the shortname code.
std::int32_t expected_code(Verdict v) {
  return static_cast<std::int32_t>(v == Verdict::bad_path ? CoreErrc::kInvalidMetaModelPath
                                                          : CoreErrc::kInvalidMetaModelShortname);
}

void check(ara::core::StringView text, Verdict verdict) {
  auto const created = ara::core::InstanceSpecifier::Create(text);
  require(created.HasValue() == (verdict == Verdict::valid), "Create disagrees with the reference");
  if (created.HasValue()) {
    require(created.Value().ToString().data() == text.data() && created.Value().ToString().size() == text.size(),
            "the specifier does not hold the caller's view");
  } else {
    require(created.Error().Value() == expected_code(verdict), "Create gives the wrong code");
    require(created.Error().SupportData() == 0, "Create gives support data");
  }
  try {
    ara::core::InstanceSpecifier const constructed{text};
    require(verdict == Verdict::valid, "the constructor accepted an invalid text");
    // created holds a value here, since its agreement with the verdict was required first and the
    // verdict is valid.
    require(constructed == created.Value(), "constructor and Create disagree");
  } catch (ara::core::CoreException const& e) {
    require(verdict != Verdict::valid, "the constructor rejected a valid text");
    require(e.Error().Value() == expected_code(verdict), "the constructor throws the wrong code");
  }
}
#else
void check(ara::core::StringView text, Verdict verdict) {
  constexpr auto invalid = static_cast<std::int32_t>(ara::core::InstanceSpecifierErrc::kInvalidSpecifier);
  auto const token = ara::core::InstanceSpecifier::Preconstruct(text);
  require(token.HasValue() == (verdict == Verdict::valid), "Preconstruct disagrees with the reference");
  if (!token.HasValue()) require(token.Error().Value() == invalid, "Preconstruct gives the wrong code");
  auto const made = ara::core::MakeInstanceSpecifier(text);
  require(made.HasValue() == token.HasValue(), "MakeInstanceSpecifier disagrees with Preconstruct");
  if (made.HasValue()) {
    require(made.Value().ToString().data() == text.data() && made.Value().ToString().size() == text.size(),
            "the specifier does not hold the caller's view");
  } else {
    require(made.Error().Value() == invalid && made.Error().SupportData() == 0, "MakeInstanceSpecifier's error");
  }
  try {
    ara::core::InstanceSpecifier const constructed{text};
    require(verdict == Verdict::valid, "the constructor accepted an invalid text");
  } catch (ara::core::InstanceSpecifierException const& e) {
    require(verdict != Verdict::valid, "the constructor rejected a valid text");
    require(e.Error().Value() == invalid, "the constructor throws the wrong code");
  }
}
#endif

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  // A copy of exactly `size` bytes, so that a read past the view's end is caught.
  auto* text = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
  if (size > 0) std::memcpy(text, data, size);
  check(ara::core::StringView{text, size}, reference(reinterpret_cast<unsigned char const*>(text), size));
  std::free(text);
  return 0;
}
