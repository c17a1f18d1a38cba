#pragma once
// The two logging libraries of the both-flavours program, one per flavour.
#include <cstdint>

extern "C" void log_part_19_03(std::uint32_t value);
extern "C" void log_part_20_11(std::uint32_t value);
/// Starts the flavour's logging at Verbose with the modes of LogMode's bits, in `dir`.
extern "C" void start_part_19_03(unsigned modes, char const* dir);
extern "C" void start_part_20_11(unsigned modes, char const* dir);
