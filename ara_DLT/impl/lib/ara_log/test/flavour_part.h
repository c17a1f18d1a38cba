#pragma once
// The two logging libraries of the both-flavours program, one per flavour.
#include <cstdint>

extern "C" void log_part_19_03(std::uint32_t value);
extern "C" void log_part_20_11(std::uint32_t value);
