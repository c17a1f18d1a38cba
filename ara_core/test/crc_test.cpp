/*
 * Checks the four CRC routines against fixed check values and against a slow reference that
 * handles one bit at a time. One table pairs each routine with its parameters, so the same tests
 * run over all four. Chained calls, short lengths, shifted start addresses and empty input are
 * covered.
 */
#include "tovo/core/crc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <vector>

namespace {

// A bit-at-a-time reference, written from the parameters alone.
struct Params {
  int width;
  std::uint32_t poly;  // in normal (not reflected) form
  std::uint32_t init;
  std::uint32_t xor_out;
  bool reflected;
};

// Reverses the lowest `bits` bits: reflect(0x01, 8) gives 0x80.
std::uint32_t reflect(std::uint32_t v, int bits) {
  std::uint32_t r = 0;
  for (int i = 0; i < bits; ++i)
    r |= ((v >> i) & 1U) << (bits - 1 - i);
  return r;
}

// Shifts left for both kinds of CRC. A reflected one has each input byte reversed on the way in
// and the whole register reversed at the end, which equals shifting right with a reflected
// polynomial.
std::uint32_t reference(Params const& p, std::uint8_t const* data, std::size_t n) {
  std::uint32_t const top = 1U << (p.width - 1);
  // Shifting a 32-bit value by 32 is undefined, so the full width gets its mask as a literal.
  std::uint32_t const mask = p.width == 32 ? 0xFFFFFFFFU : (1U << p.width) - 1;
  std::uint32_t reg = p.init;
  for (std::size_t i = 0; i < n; ++i) {
    std::uint32_t byte = p.reflected ? reflect(data[i], 8) : data[i];
    for (int bit = 7; bit >= 0; --bit) {
      bool const feedback = ((reg & top) != 0) != (((byte >> bit) & 1U) != 0);
      reg = (reg << 1) & mask;
      if (feedback) reg ^= p.poly;
    }
  }
  if (p.reflected) reg = reflect(reg, p.width);
  return (reg ^ p.xor_out) & mask;
}

// All registers are widened to 32 bits here, so that routines of three widths fit one function
// pointer type.
struct Routine {
  char const* name;
  Params params;
  std::uint32_t check;
  std::uint32_t (*run)(std::uint8_t const*, std::uint32_t, std::uint32_t, bool);
};

Routine const routines[] = {
    {"CRC8",
     {8, 0x1D, 0xFF, 0xFF, false},
     0x4B,
     [](std::uint8_t const* d, std::uint32_t n, std::uint32_t s, bool f) -> std::uint32_t {
       return SCrc_CalculateCRC8(d, n, static_cast<std::uint8_t>(s), f);
     }},
    {"CRC8H2F",
     {8, 0x2F, 0xFF, 0xFF, false},
     0xDF,
     [](std::uint8_t const* d, std::uint32_t n, std::uint32_t s, bool f) -> std::uint32_t {
       return SCrc_CalculateCRC8H2F(d, n, static_cast<std::uint8_t>(s), f);
     }},
    {"CRC16",
     {16, 0x1021, 0xFFFF, 0, false},
     0x29B1,
     [](std::uint8_t const* d, std::uint32_t n, std::uint32_t s, bool f) -> std::uint32_t {
       return SCrc_CalculateCRC16(d, n, static_cast<std::uint16_t>(s), f);
     }},
    {"CRC32P4",
     {32, 0xF4ACFB13, 0xFFFFFFFF, 0xFFFFFFFF, true},
     0x1697D06A,
     [](std::uint8_t const* d, std::uint32_t n, std::uint32_t s, bool f) { return SCrc_CalculateCRC32P4(d, n, s, f); }},
};

std::uint8_t const digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};

TEST(Crc, GivesTheCheckValueInOneCallAndInPieces) {
  for (Routine const& r : routines) {
    std::uint32_t const whole = r.run(digits, 9, 0, true);
    EXPECT_EQ(whole, r.check) << r.name;
    // The start value 0x55 must have no effect, because the call is marked as the first.
    std::uint32_t const first = r.run(digits, 4, 0x55, true);
    EXPECT_EQ(r.run(digits + 4, 5, first, false), r.check) << r.name;
  }
}

TEST(Crc, AgreesWithTheBitwiseReferenceAtEveryShortLengthAndAlignment) {
  std::vector<std::uint8_t> data(100);
  std::iota(data.begin(), data.end(), std::uint8_t{0x5A});
  // An odd factor maps different bytes to different bytes, so the 100 values stay distinct but no
  // longer rise by one.
  for (auto& b : data)
    b = static_cast<std::uint8_t>(b * 167U + 13U);
  for (Routine const& r : routines) {
    for (std::size_t offset = 0; offset < 16; ++offset) {
      // At offset 0 this reaches five whole 16-byte blocks, and passes through each possible
      // remainder on the way.
      for (std::size_t length = 0; offset + length <= 80; ++length) {
        ASSERT_EQ(r.run(data.data() + offset, static_cast<std::uint32_t>(length), 0, true),
                  reference(r.params, data.data() + offset, length))
            << r.name << " offset " << offset << " length " << length;
      }
    }
  }
}

TEST(Crc, EmptyInputGivesTheFirstResultOrTheStartValueBack) {
  // The initial 0xFF is XORed with the final 0xFF, which gives 0.
  EXPECT_EQ(SCrc_CalculateCRC8(nullptr, 0, 0x12, true), 0);
  // The final XOR is undone and applied again: 0x12 becomes 0xED, then 0x12.
  EXPECT_EQ(SCrc_CalculateCRC8(nullptr, 0, 0x12, false), 0x12);
  // CRC16 has a final XOR of 0, so its initial value comes out unchanged.
  EXPECT_EQ(SCrc_CalculateCRC16(nullptr, 0, 0x1234, true), 0xFFFF);
  EXPECT_EQ(SCrc_CalculateCRC16(nullptr, 0, 0x1234, false), 0x1234);
  EXPECT_EQ(SCrc_CalculateCRC32P4(nullptr, 0, 0xDEADBEEF, true), 0U);
  EXPECT_EQ(SCrc_CalculateCRC32P4(nullptr, 0, 0xDEADBEEF, false), 0xDEADBEEFU);
}

TEST(Crc, VectorFrontEndIsTheRoutineOverTheBytes) {
  std::vector<std::uint8_t> const bytes(digits, digits + 9);
  EXPECT_EQ(ara::core::calculate_crc32p4(bytes, 0, true), 0x1697D06AU);
  EXPECT_EQ(ara::core::calculate_crc32p4({}, 0x1697D06AU, false), 0x1697D06AU);
}

}  // namespace
