// A user's program: checks a few instance specifiers and a CRC, and names the OS
// abstraction's executable path; exits 0 when all is as the libraries promise.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "ara/core/initialization.h"
#include "ara/core/instance_specifier.h"
#include "tovo/core/crc.h"
#include "tovo/osal/common.h"

namespace {

bool valid(char const* text) {
#if ORVA_FLAVOUR_20_11
  return ara::core::InstanceSpecifier::Create(text).HasValue();
#else
  return ara::core::InstanceSpecifier::Preconstruct(text).HasValue();
#endif
}

}  // namespace

int main() {
  if (!ara::core::Initialize().HasValue()) return 1;
  char const digits[] = "123456789";
  auto const* bytes = reinterpret_cast<std::uint8_t const*>(digits);
  bool const ok = valid("a/b/c") && !valid("a//b") && !valid("1a") &&
                  SCrc_CalculateCRC32P4(bytes, 9, 0, true) == 0x1697D06AU &&
                  tovo::osal::common::get_full_adaptive_runstate_dir() == "/var/run/adaptive" &&
                  !tovo::osal::common::get_executable_path().empty();
  std::printf("consumer (flavour %d): %s\n", ORVA_FLAVOUR, ok ? "ok" : "FAILED");
  if (!ara::core::Deinitialize().HasValue()) return 1;
  return ok ? 0 : 1;
}
