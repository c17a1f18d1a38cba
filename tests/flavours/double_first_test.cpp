#include <gtest/gtest.h>

#include <string>

#include "binding_probe.h"
#include "tovo/core/flavour.h"

namespace {

// The probe was linked against the real logging library, whose definitions carry its
// flavour's symbol version; the console-printing double, loaded ahead of it, has none.
TEST(DoubleFirst, TheLoggingDoubleTakesTheReferencesOfALibraryBuiltAgainstTheRealOne) {
#if ORVA_FLAVOUR_19_03
  Binding_probe const probe = binding_probe_19_03();
  char const* double_file = "liborva-log-stub-19-03.so";
  char const* real_file = "liborva-log-19-03.so";
#else
  Binding_probe const probe = binding_probe_20_11();
  char const* double_file = "liborva-log-stub-20-11.so";
  char const* real_file = "liborva-log-20-11.so";
#endif
  EXPECT_NE(std::string{probe.log_entry}.find(double_file), std::string::npos) << probe.log_entry;
  // What the double does not define stays with the real library.
  EXPECT_NE(std::string{probe.log_system}.find(real_file), std::string::npos) << probe.log_system;
}

}  // namespace
