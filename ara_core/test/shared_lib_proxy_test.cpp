/*
 * Checks how Shared_lib_proxy opens a library, looks up symbols and reports failures. A failed
 * open leaves a null handle and a message that names the library, and later lookups keep failing
 * with that message. With an open library, parse_error tells the outcome of the latest lookup.
 */
#include "tovo/core/util/shared_lib_proxy.h"

#include <gtest/gtest.h>

namespace {

using tovo::core::util::Shared_lib_proxy;

TEST(SharedLibProxy, KeepsTheLoadersReasonWhenALibraryIsMissing) {
  Shared_lib_proxy proxy{"/nonexistent/libnothing.so"};
  EXPECT_EQ(proxy.handle(), nullptr);
  EXPECT_NE(proxy.last_error().find("libnothing.so"), std::string::npos) << proxy.last_error();
}

TEST(SharedLibProxy, FailsEveryLookupWhenTheLibraryDidNotOpen) {
  Shared_lib_proxy proxy{"/nonexistent/libnothing.so"};
  // Nothing is looked up in the rest of the process instead, and each look-up is seen to fail.
  for (char const* name : {"malloc", "SCrc_CalculateCRC8", "no_such_symbol_anywhere"}) {
    // malloc exists in the running process, so a lookup that fell back to a null handle's global
    // search could find it.
    EXPECT_EQ(proxy.get_symbol_address(name), nullptr) << name;
    EXPECT_TRUE(proxy.parse_error()) << name;
    EXPECT_NE(proxy.last_error().find("libnothing.so"), std::string::npos) << proxy.last_error();
  }
}

TEST(SharedLibProxy, FindsSymbolsAndTellsAMissingOne) {
  Shared_lib_proxy proxy{ORVA_TEST_CORE_LIBRARY};
  ASSERT_NE(proxy.handle(), nullptr) << proxy.last_error();
  EXPECT_NE(proxy.get_symbol_address("SCrc_CalculateCRC8"), nullptr);
  // Has to be false here, so that the true below can only come from the second lookup.
  EXPECT_FALSE(proxy.parse_error());
  EXPECT_EQ(proxy.get_symbol_address("no_such_symbol_anywhere"), nullptr);
  EXPECT_TRUE(proxy.parse_error());
  EXPECT_NE(proxy.last_error().find("no_such_symbol_anywhere"), std::string::npos);
}

}  // namespace
