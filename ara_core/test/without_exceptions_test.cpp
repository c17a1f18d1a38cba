// The core types in a program built without exceptions (without_exceptions_program.cpp).

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <string>

#include "orva_test/shell_word.h"

namespace {

/// The wait status of the program run with `argument`.
int run_program(std::string const& argument) {
  // "exec" puts the program in the shell's place, so a SIGABRT shows in the status as a signal and
  // not as a shell's exit code 134. The argument goes in unquoted: an empty one adds no word, and
  // the program sees argc 1.
  std::string const command = std::string{"exec "} + ORVA_TEST_EMULATOR + " " +
                              orva_test::shell_word(ORVA_TEST_WITHOUT_EXCEPTIONS_PROGRAM) + " " + argument +
                              " 2>/dev/null";
  return std::system(command.c_str());
}

TEST(WithoutExceptions, EveryTypeWorksOnItsPathsThatDoNotThrow) {
  int const status = run_program("");
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(WithoutExceptions, AMisuseEndsTheProcessWhereItWouldThrow) {
  // A misuse that goes on exits with 3 and an unknown name with 2, so neither passes for SIGABRT.
  for (char const* misuse : {"wrong-alternative", "second-value", "second-future", "value-of-empty-optional"}) {
    int const status = run_program(misuse);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << misuse << ": " << status;
  }
}

}  // namespace
