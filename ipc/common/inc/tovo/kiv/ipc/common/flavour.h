#pragma once
/// The flavour of the IPC common library whose headers these are. It follows the library
/// that is linked, not the application's flavour: the runtime and the transports of both
/// flavours link the 19-03 common library, so that is the one assumed when no target or
/// pkg-config file of a common library says otherwise.
///
/// Types whose layout follows this flavour (the buffer, whose chunks are spans of that
/// flavour) live in an ABI-tagged inline namespace of their own.

#if !defined(ORVA_IPC_COMMON_FLAVOUR)
#define ORVA_IPC_COMMON_FLAVOUR 1903
#endif
// Code that uses nothing but this library takes its flavour for the core templates.
#if !defined(ORVA_FLAVOUR)
#define ORVA_FLAVOUR ORVA_IPC_COMMON_FLAVOUR
#endif

#include <cstdint>

#include "tovo/core/span.h"

#if ORVA_IPC_COMMON_FLAVOUR == 1903
#define ORVA_IPC_COMMON_NAMESPACE inline namespace [[gnu::abi_tag]] c19_03
#define ORVA_IPC_COMMON_SPAN_EXTENT ::tovo::core::span_extent::r19_03
#elif ORVA_IPC_COMMON_FLAVOUR == 2011
#define ORVA_IPC_COMMON_NAMESPACE inline namespace [[gnu::abi_tag]] c20_11
#define ORVA_IPC_COMMON_SPAN_EXTENT ::tovo::core::span_extent::r20_11
#else
#error "ORVA_IPC_COMMON_FLAVOUR must be 1903 or 2011"
#endif
