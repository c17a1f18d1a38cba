// One library per flavour, as an application of one flavour and a library of the other
// would log side by side in one process.
#include <cstdint>

#include "ara/log/logging.h"
#include "flavour_part.h"

namespace {
void start(unsigned modes, char const* dir) {
  ara::log::InitLogging("BOTH", "both", ara::log::LogLevel::kVerbose, static_cast<ara::log::LogMode>(modes), dir);
}
}  // namespace

#if ORVA_FLAVOUR_19_03
extern "C" void start_part_19_03(unsigned modes, char const* dir) { start(modes, dir); }
extern "C" void log_part_19_03(std::uint32_t value) { ara::log::CreateLogger("C19", "19-03 part").LogInfo() << value; }
#else
extern "C" void start_part_20_11(unsigned modes, char const* dir) { start(modes, dir); }
extern "C" void log_part_20_11(std::uint32_t value) { ara::log::CreateLogger("C20", "20-11 part").LogInfo() << value; }
#endif
