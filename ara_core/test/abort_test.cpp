/*
 * Checks that installing an abort handler hands back the previous one, and that aborting runs the
 * handler before SIGABRT ends the process.
 */
#include "ara/core/abort.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

void first_handler() noexcept {}
void second_handler() noexcept {}
void announcing_handler() noexcept {
  static char const text[] = "handler ran\n";
  static_cast<void>(::write(2, text, sizeof text - 1));
}

TEST(AbortHandler, ReturnsTheOneInstalledBefore) {
  EXPECT_EQ(ara::core::SetAbortHandler(&first_handler), nullptr);
  EXPECT_EQ(ara::core::SetAbortHandler(&second_handler), &first_handler);
  EXPECT_EQ(ara::core::SetAbortHandler(nullptr), &second_handler);
}

TEST(AbortDeathTest, RunsTheHandlerThenAborts) {
  EXPECT_DEATH(
      {
        ara::core::SetAbortHandler(&announcing_handler);
        ara::core::Abort("unused");
      },
      "handler ran");
  // The death test above ran its statement in a child process, so announcing_handler is not
  // installed here.
  EXPECT_EXIT(ara::core::Abort("no handler"), ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
