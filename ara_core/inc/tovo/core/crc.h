#pragma once
/// The AUTOSAR CRC routines, exported under their plain names, and a vector front end.
/// Each takes the data, its length, a start value and whether this is the first call: a
/// message fed in pieces, each later call given the previous result, gives the same CRC as
/// one call. A null pointer is acceptable only with length 0. Pure functions.
///
/// | routine                 | parameters         | check value of "123456789" |
/// | SCrc_CalculateCRC8      | SAE J1850, 0x1D    | 0x4B                       |
/// | SCrc_CalculateCRC8H2F   | 0x2F               | 0xDF                       |
/// | SCrc_CalculateCRC16     | CCITT-FALSE 0x1021 | 0x29B1                     |
/// | SCrc_CalculateCRC32P4   | E2E profile 4      | 0x1697D06A                 |

#include <cstdint>
#include <vector>

extern "C" {

std::uint8_t SCrc_CalculateCRC8(std::uint8_t const* data, std::uint32_t length, std::uint8_t start_value,
                                bool is_first_call);
std::uint8_t SCrc_CalculateCRC8H2F(std::uint8_t const* data, std::uint32_t length, std::uint8_t start_value,
                                   bool is_first_call);
std::uint16_t SCrc_CalculateCRC16(std::uint8_t const* data, std::uint32_t length, std::uint16_t start_value,
                                  bool is_first_call);
std::uint32_t SCrc_CalculateCRC32P4(std::uint8_t const* data, std::uint32_t length, std::uint32_t start_value,
                                    bool is_first_call);
}

namespace ara::core {
/// SCrc_CalculateCRC32P4 over the vector's bytes.
std::uint32_t calculate_crc32p4(std::vector<std::uint8_t> const& data, std::uint32_t start_value, bool is_first_call);
}  // namespace ara::core
