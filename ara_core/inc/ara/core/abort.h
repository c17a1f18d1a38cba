#pragma once
/// The process-wide abort handler of the 20-11 flavour. Safe from any thread; the handler
/// runs without the lock held, so it may install another.

#include "tovo/core/flavour.h"

#if ORVA_FLAVOUR_20_11
namespace ara::core {

using AbortHandler = void (*)() noexcept;

/// Installs `handler` and returns the one installed before (null at first).
AbortHandler SetAbortHandler(AbortHandler handler) noexcept;
/// Calls the installed handler, if any.
void abort_helper() noexcept;
/// Calls the handler, then ends the process with std::abort. The text is not used.
[[noreturn]] void Abort(char const* text) noexcept;

}  // namespace ara::core
#endif
