#include "tovo/core/util/shared_lib_proxy.h"

#include <gtest/gtest.h>

namespace {

using tovo::core::util::Shared_lib_proxy;

TEST(SharedLibProxy, KeepsTheLoadersReasonWhenALibraryIsMissing) {
  Shared_lib_proxy proxy{"/nonexistent/libnothing.so"};
  EXPECT_EQ(proxy.handle(), nullptr);
  EXPECT_NE(proxy.last_error().find("libnothing.so"), std::string::npos) << proxy.last_error();
  // The constructor consumed the loader's error already.
  EXPECT_FALSE(proxy.parse_error());
  EXPECT_TRUE(proxy.last_error().empty());
  // Nothing is looked up in the rest of the process instead.
  EXPECT_EQ(proxy.get_symbol_address("malloc"), nullptr);
  EXPECT_EQ(proxy.get_symbol_address("SCrc_CalculateCRC8"), nullptr);
}

TEST(SharedLibProxy, FindsSymbolsAndTellsAMissingOne) {
  Shared_lib_proxy proxy{ORVA_TEST_CORE_LIBRARY};
  ASSERT_NE(proxy.handle(), nullptr) << proxy.last_error();
  EXPECT_NE(proxy.get_symbol_address("SCrc_CalculateCRC8"), nullptr);
  EXPECT_FALSE(proxy.parse_error());
  EXPECT_EQ(proxy.get_symbol_address("no_such_symbol_anywhere"), nullptr);
  EXPECT_TRUE(proxy.parse_error());
  EXPECT_NE(proxy.last_error().find("no_such_symbol_anywhere"), std::string::npos);
}

}  // namespace
