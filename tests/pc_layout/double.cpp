#include <gtest/gtest.h>

// A double names nothing that the program calls; it works by being loaded. It needs
// googletest, as the doubles do.
extern "C" {
[[gnu::visibility("default")]] extern int const layout_double_loaded;
int const layout_double_loaded = ::testing::UnitTest::GetInstance() != nullptr ? 1 : 0;
}
