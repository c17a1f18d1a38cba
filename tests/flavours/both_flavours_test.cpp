/*
 * Checks, with both flavours loaded in one process, that a caller built for either one reaches the
 * libraries of its own flavour. The probe libraries report what they see from inside, and the
 * tests compare the file names, sizes and error codes with those expected for the flavour. The
 * last step changes state on the 19-03 side and checks that the 20-11 side does not see it.
 */
#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "binding_probe.h"
#include "probe.h"

namespace {

TEST(BothFlavours, EachCallerReachesItsOwnCoreAndErrorLayout) {
  Flavour_probe const old_flavour = probe_19_03();
  Flavour_probe const new_flavour = probe_20_11();

  EXPECT_EQ(old_flavour.error_code_size, 32U);
  EXPECT_EQ(new_flavour.error_code_size, 24U);
  EXPECT_TRUE(old_flavour.initialized);
  EXPECT_TRUE(new_flavour.initialized);
  EXPECT_NE(std::string{old_flavour.initialize_library}.find("libtovo_core-19-03.so"), std::string::npos)
      << old_flavour.initialize_library;
  EXPECT_NE(std::string{new_flavour.initialize_library}.find("libtovo_core-20-11.so"), std::string::npos)
      << new_flavour.initialize_library;
  // Index 1 is the error alternative of the result, so both flavours reject the specifier, but
  // 19-03 reports code 1 and 20-11 code 137.
  EXPECT_EQ(old_flavour.invalid_specifier_index, 1);
  EXPECT_EQ(old_flavour.invalid_specifier_code, 1);
  EXPECT_EQ(new_flavour.invalid_specifier_index, 1);
  EXPECT_EQ(new_flavour.invalid_specifier_code, 137);
}

// The 19-03 builds are loaded first, so a 20-11 reference that could bind to a 19-03
// definition would.
TEST(BothFlavours, EachFlavourOfLoggingAndExecutionManagementBindsItsOwnBuild) {
  for (auto const& [probe, log_file, em_file] :
       {std::tuple{binding_probe_19_03(), "liborva-log-19-03.so", "liborva_em_common-19-03.so"},
        {binding_probe_20_11(), "liborva-log-20-11.so", "liborva_em_common-20-11.so"}}) {
    for (char const* file : {probe.log_entry, probe.log_system, probe.log_stream_helper, probe.log_validator}) {
      EXPECT_NE(std::string{file}.find(log_file), std::string::npos) << file << " is not " << log_file;
    }
    for (char const* file : {probe.em_mutex, probe.em_logger_variable, probe.em_codec}) {
      EXPECT_NE(std::string{file}.find(em_file), std::string::npos) << file << " is not " << em_file;
    }
  }

  install_em_logger_19_03(true);
  EXPECT_TRUE(binding_probe_19_03().em_logger_installed);
  EXPECT_FALSE(binding_probe_20_11().em_logger_installed) << "the 20-11 library sees the 19-03 logger";
  // Removes the logger again, since it is held in a global that would outlast this test.
  install_em_logger_19_03(false);
}

}  // namespace
