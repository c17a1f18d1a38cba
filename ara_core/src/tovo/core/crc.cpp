// The four CRC routines share one engine: a 256-entry table made at compile time from
// each polynomial, stepped a byte at a time. The reflected 32-bit routine also gets
// fifteen further tables derived from the first, so that it folds in 16 bytes a step.

#include "tovo/core/crc.h"

#include <array>
#include <cstddef>
#include <cstring>

namespace {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the 16-byte step reads little-endian words");

template <class Register, Register Poly, Register Init, Register XorOut, bool Reflected>
struct Crc_params {
  using reg = Register;
  static constexpr reg poly = Poly;
  static constexpr reg init = Init;
  static constexpr reg xor_out = XorOut;
  static constexpr bool reflected = Reflected;
  static constexpr int width = 8 * sizeof(Register);
};

using Crc8 = Crc_params<std::uint8_t, 0x1D, 0xFF, 0xFF, false>;
using Crc8h2f = Crc_params<std::uint8_t, 0x2F, 0xFF, 0xFF, false>;
using Crc16 = Crc_params<std::uint16_t, 0x1021, 0xFFFF, 0x0000, false>;
using Crc32p4 = Crc_params<std::uint32_t, 0xC8DF352F, 0xFFFFFFFF, 0xFFFFFFFF, true>;  // 0xF4ACFB13 reflected

template <class P>
constexpr typename P::reg table_entry(unsigned index) noexcept {
  using R = typename P::reg;
  constexpr R top = static_cast<R>(R{1} << (P::width - 1));
  R r = P::reflected ? static_cast<R>(index) : static_cast<R>(static_cast<R>(index) << (P::width - 8));
  for (int bit = 0; bit < 8; ++bit) {
    if constexpr (P::reflected) {
      r = static_cast<R>((r & 1U) ? (r >> 1) ^ P::poly : r >> 1);
    } else {
      r = static_cast<R>((r & top) ? static_cast<R>(r << 1) ^ P::poly : r << 1);
    }
  }
  return r;
}

template <class P, std::size_t Slices>
constexpr std::array<std::array<typename P::reg, 256>, Slices> make_tables() noexcept {
  std::array<std::array<typename P::reg, 256>, Slices> t{};
  for (unsigned i = 0; i < 256; ++i)
    t[0][i] = table_entry<P>(i);
  for (std::size_t s = 1; s < Slices; ++s) {
    for (unsigned i = 0; i < 256; ++i)
      t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFFU];
  }
  return t;
}

template <class P>
constexpr std::size_t slices = P::reflected ? 16 : 1;

template <class P>
constexpr auto tables = make_tables<P, slices<P>>();

template <class P>
typename P::reg step_bytes(typename P::reg r, std::uint8_t const* p, std::size_t n) noexcept {
  using R = typename P::reg;
  auto const& t = tables<P>[0];
  for (std::size_t i = 0; i < n; ++i) {
    if constexpr (P::reflected) {
      r = static_cast<R>(t[(r ^ p[i]) & 0xFFU] ^ (r >> 8));
    } else if constexpr (P::width == 8) {
      r = t[r ^ p[i]];
    } else {
      r = static_cast<R>(t[((r >> (P::width - 8)) ^ p[i]) & 0xFFU] ^ static_cast<R>(r << 8));
    }
  }
  return r;
}

/// The four lookups of one little-endian word, from table `first` downwards.
std::uint32_t fold(std::uint32_t word, std::size_t first) noexcept {
  auto const& t = tables<Crc32p4>;
  return t[first][word & 0xFFU] ^ t[first - 1][(word >> 8) & 0xFFU] ^ t[first - 2][(word >> 16) & 0xFFU] ^
         t[first - 3][word >> 24];
}

// The twelve lookups of the last three words do not depend on the register, so they are
// folded first; only the four of the first word wait for the previous step.
std::uint32_t step_16(std::uint32_t r, std::uint8_t const* p, std::size_t blocks) noexcept {
  for (; blocks > 0; --blocks, p += 16) {
    std::uint32_t w[4];
    std::memcpy(w, p, sizeof w);
    std::uint32_t const rest = fold(w[1], 11) ^ fold(w[2], 7) ^ fold(w[3], 3);
    r = fold(w[0] ^ r, 15) ^ rest;
  }
  return r;
}

/// A first call starts from the initial value; a later one from the previous result with
/// its final XOR undone. A length of 0 therefore gives 0 or the start value back.
template <class P>
typename P::reg calculate(std::uint8_t const* data, std::uint32_t length, typename P::reg start, bool first) noexcept {
  using R = typename P::reg;
  R r = first ? P::init : static_cast<R>(start ^ P::xor_out);
  std::size_t n = length;
  if constexpr (slices<P> == 16) {
    r = step_16(r, data, n / 16);
    data += n - n % 16;
    n %= 16;
  }
  return static_cast<R>(step_bytes<P>(r, data, n) ^ P::xor_out);
}

}  // namespace

extern "C" {
std::uint8_t SCrc_CalculateCRC8(std::uint8_t const* data, std::uint32_t length, std::uint8_t start_value,
                                bool is_first_call) {
  return calculate<Crc8>(data, length, start_value, is_first_call);
}
std::uint8_t SCrc_CalculateCRC8H2F(std::uint8_t const* data, std::uint32_t length, std::uint8_t start_value,
                                   bool is_first_call) {
  return calculate<Crc8h2f>(data, length, start_value, is_first_call);
}
std::uint16_t SCrc_CalculateCRC16(std::uint8_t const* data, std::uint32_t length, std::uint16_t start_value,
                                  bool is_first_call) {
  return calculate<Crc16>(data, length, start_value, is_first_call);
}
std::uint32_t SCrc_CalculateCRC32P4(std::uint8_t const* data, std::uint32_t length, std::uint32_t start_value,
                                    bool is_first_call) {
  return calculate<Crc32p4>(data, length, start_value, is_first_call);
}
}

std::uint32_t ara::core::calculate_crc32p4(std::vector<std::uint8_t> const& data, std::uint32_t start_value,
                                           bool is_first_call) {
  return SCrc_CalculateCRC32P4(data.data(), static_cast<std::uint32_t>(data.size()), start_value, is_first_call);
}
