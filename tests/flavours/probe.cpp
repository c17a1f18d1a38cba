// Built once per flavour, as libflavour_probe-19-03 and libflavour_probe-20-11.
#include <dlfcn.h>

#include "ara/core/instance_specifier.h"
#include "probe.h"
#include "tovo/core/initialization.h"

namespace {
char const* library_of(void const* address) {
  Dl_info info{};
  return ::dladdr(address, &info) != 0 ? info.dli_fname : "";
}

// The flavours are asked through different factory functions; both get a text that starts with a
// digit, which is not a valid specifier.
ara::core::Result<ara::core::InstanceSpecifier> make_invalid_specifier() {
#if ORVA_FLAVOUR_19_03
  return ara::core::MakeInstanceSpecifier("1a");
#else
  return ara::core::InstanceSpecifier::Create("1a");
#endif
}

// Reading Error() relies on the specifier having been refused. Filling in the result also
// initializes this flavour's core, so a call has a side effect.
Flavour_probe probe() {
  auto const invalid = make_invalid_specifier();
  return {sizeof(tovo::core::Error_code), tovo::core::initialize().HasValue(),
          library_of(reinterpret_cast<void const*>(&tovo::core::initialize)), invalid.Error().Value(),
          static_cast<std::int64_t>(invalid.variant().index())};
}
}  // namespace

#if ORVA_FLAVOUR_19_03
extern "C" Flavour_probe probe_19_03() { return probe(); }
#else
extern "C" Flavour_probe probe_20_11() { return probe(); }
#endif
