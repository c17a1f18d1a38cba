#include <gtest/gtest.h>

#include <string>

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
  EXPECT_EQ(old_flavour.invalid_specifier_index, 1);
  EXPECT_EQ(old_flavour.invalid_specifier_code, 1);
  EXPECT_EQ(new_flavour.invalid_specifier_index, 1);
  EXPECT_EQ(new_flavour.invalid_specifier_code, 137);
}

}  // namespace
