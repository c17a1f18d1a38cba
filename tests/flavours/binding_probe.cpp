// Built once per flavour, as libbinding_probe-19-03 and libbinding_probe-20-11.
#include "binding_probe.h"

#include <dlfcn.h>

#include "ara/exec/em_logger.h"
#include "ara/exec/message_codec.h"
#include "ara/exec/transport.h"
#include "ara/log/config.h"
#include "ara/log/logging.h"
#include "ara/log/stream_handles.h"
#include "ara/log/system_interface.h"
#include "tovo/core/flavour.h"

namespace {
// dladdr returns 0 when no loaded object contains the address; the empty string then keeps the
// result usable as text. Otherwise the name belongs to the dynamic loader, so it is valid only
// while that library stays loaded.
char const* library_of(void const* address) {
  Dl_info info{};
  return ::dladdr(address, &info) != 0 ? info.dli_fname : "";
}

template <class Function>
char const* library_of_function(Function* function) {
  return library_of(reinterpret_cast<void const*>(function));
}

// The addresses are taken inside this library, so they show what its own references bound to. The
// values must follow the field order of Binding_probe, whose first seven fields share a type and
// would swap unnoticed.
Binding_probe probe() {
  return {library_of_function(&ara::log::InitLogging),
          library_of(&ara::log::sys),
          library_of(&ara::log::LogStreamHelper),
          library_of_function(&ara::log::DltValidateLogMode),
          library_of(&ara::exec::m_mux),
          library_of(&ara::exec::g_logger),
          library_of_function(&ara::exec::peek_message_id),
          ara::exec::em_logger() != nullptr};
}
}  // namespace

#if ORVA_FLAVOUR_19_03
extern "C" Binding_probe binding_probe_19_03() { return probe(); }
extern "C" void install_em_logger_19_03(bool install) {
  if (install) {
    ara::exec::g_logger = std::make_unique<ara::exec::em_log::EM_Logger>(ara::log::LogLevel::kInfo, false);
  } else {
    ara::exec::g_logger.reset();
  }
}
#else
extern "C" Binding_probe binding_probe_20_11() { return probe(); }
#endif
