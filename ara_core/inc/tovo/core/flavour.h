#pragma once
/// The release flavour of this translation unit, read from the one macro ORVA_FLAVOUR
/// (1903 or 2011) that the orva targets and pkg-config files define.
///
/// Types whose layout differs between the flavours (the error code and everything that
/// holds or passes one) live in an ABI-tagged inline namespace, so that code built for one
/// flavour fails to link against the other's libraries instead of corrupting memory.
/// Types that are the same in both flavours stay outside it.

#if !defined(ORVA_FLAVOUR)
#error "ORVA_FLAVOUR is not defined: link an orva:: target or use its pkg-config file"
#elif ORVA_FLAVOUR == 1903
#define ORVA_FLAVOUR_19_03 1
#define ORVA_FLAVOUR_20_11 0
#define ORVA_FLAVOUR_NAMESPACE inline namespace [[gnu::abi_tag]] r19_03
#elif ORVA_FLAVOUR == 2011
#define ORVA_FLAVOUR_19_03 0
#define ORVA_FLAVOUR_20_11 1
#define ORVA_FLAVOUR_NAMESPACE inline namespace [[gnu::abi_tag]] r20_11
#else
#error "ORVA_FLAVOUR must be 1903 or 2011"
#endif
