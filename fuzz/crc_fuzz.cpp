// The four CRC routines against a bit-at-a-time reference of their parameters, at any
// length and alignment, in one call, in two pieces, and continued from any start value.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tovo/core/crc.h"

namespace {

/// One CRC parameter set, computed bit by bit from its definition.
template <class R, R Poly, R Init, R XorOut, bool Reflected>
struct Reference {
  static constexpr int width = 8 * sizeof(R);
  static R run(R reg, std::uint8_t const* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
      if (Reflected) {
        reg = static_cast<R>(reg ^ p[i]);
      } else {
        reg = static_cast<R>(reg ^ static_cast<R>(R{p[i]} << (width - 8)));
      }
      for (int bit = 0; bit < 8; ++bit) {
        if (Reflected) {
          reg = static_cast<R>((reg & 1U) != 0 ? (reg >> 1) ^ Poly : reg >> 1);
        } else {
          bool const top = (reg >> (width - 1)) != 0;
          reg = static_cast<R>(top ? static_cast<R>(reg << 1) ^ Poly : reg << 1);
        }
      }
    }
    return reg;
  }
  static R first(std::uint8_t const* p, std::size_t n) { return static_cast<R>(run(Init, p, n) ^ XorOut); }
  static R later(R start, std::uint8_t const* p, std::size_t n) {
    return static_cast<R>(run(static_cast<R>(start ^ XorOut), p, n) ^ XorOut);
  }
};

using Ref8 = Reference<std::uint8_t, 0x1D, 0xFF, 0xFF, false>;
using Ref8h2f = Reference<std::uint8_t, 0x2F, 0xFF, 0xFF, false>;
using Ref16 = Reference<std::uint16_t, 0x1021, 0xFFFF, 0x0000, false>;
using Ref32p4 = Reference<std::uint32_t, 0xC8DF352F, 0xFFFFFFFF, 0xFFFFFFFF, true>;

template <class R>
void expect(R got, R want, char const* routine, char const* how) {
  if (got != want) {
    std::fprintf(stderr, "crc_fuzz: %s %s: got 0x%llx, want 0x%llx\n", routine, how,
                 static_cast<unsigned long long>(got), static_cast<unsigned long long>(want));
    std::abort();
  }
}

template <class Ref, class R>
void check(char const* routine, R (*crc)(std::uint8_t const*, std::uint32_t, R, bool), std::uint8_t const* p,
           std::size_t n, std::size_t split, R start) {
  auto const length = static_cast<std::uint32_t>(n);
  auto const head = static_cast<std::uint32_t>(split);
  R const whole = Ref::first(p, n);
  expect(crc(p, length, start, true), whole, routine, "in one call");
  R const part = crc(p, head, start, true);
  expect(part, Ref::first(p, head), routine, "first piece");
  expect(crc(p + head, length - head, part, false), whole, routine, "in two pieces");
  expect(crc(p, length, start, false), Ref::later(start, p, n), routine, "continued from the start value");
  expect(crc(nullptr, 0, start, false), start, routine, "empty, continued");
}

}  // namespace

// Input: one byte of alignment, two of split point, four of start value, then the data.
extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  if (size < 7) return 0;
  std::size_t const offset = data[0] % 16;
  std::size_t const n = size - 7;
  std::size_t const split = n == 0 ? 0 : ((std::size_t{data[1]} << 8) | data[2]) % (n + 1);
  std::uint32_t start = 0;
  std::memcpy(&start, data + 3, sizeof start);
  // The data at the chosen misalignment in a buffer that ends exactly with it.
  std::vector<std::uint8_t> buffer(offset + n);
  if (n > 0) std::memcpy(buffer.data() + offset, data + 7, n);
  std::uint8_t const* p = buffer.data() + offset;

  check<Ref8>("SCrc_CalculateCRC8", &SCrc_CalculateCRC8, p, n, split, static_cast<std::uint8_t>(start));
  check<Ref8h2f>("SCrc_CalculateCRC8H2F", &SCrc_CalculateCRC8H2F, p, n, split, static_cast<std::uint8_t>(start));
  check<Ref16>("SCrc_CalculateCRC16", &SCrc_CalculateCRC16, p, n, split, static_cast<std::uint16_t>(start));
  check<Ref32p4>("SCrc_CalculateCRC32P4", &SCrc_CalculateCRC32P4, p, n, split, start);
  return 0;
}
