// A measured test program, written and linked as a user writes and links one. Its first
// argument after googletest's is the directory of the reports (none: beside the program).
// After its run it reads its standard input to the end, so that a test can start many and
// let them all end at once.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

#include "tovo/kiv/usage_gauge/resource_aggregator.h"
#include "tovo/kiv/usage_gauge/resource_calculator.h"

namespace {

using namespace std::chrono_literals;
using tovo::kiv::usage_gauge::Resource_aggregator;
using tovo::kiv::usage_gauge::Resource_calculator;

char const* report_dir = nullptr;

Resource_calculator measure(char const* name) {
  return {name, report_dir, 1h, 1h, 1L << 40, Resource_aggregator::get_instance(), testing::UnitTest::GetInstance()};
}

class Measured : public testing::TestWithParam<int> {};

TEST_P(Measured, Run) { Resource_calculator const gauge = measure("unused"); }

INSTANTIATE_TEST_SUITE_P(Each, Measured, testing::Range(0, 40));

// The code under test measures a few stretches of its own and ends as a daemon's main
// does.
TEST(Forked, ChildThatExits) {
  Resource_calculator const gauge = measure("unused");
  EXPECT_EXIT(
      {
        for (int stretch = 0; stretch < 3; ++stretch)
          Resource_calculator const inner = measure("child");
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1) report_dir = argv[1];
  int const status = RUN_ALL_TESTS();
  char byte = 0;
  while (::read(STDIN_FILENO, &byte, 1) > 0) {
  }
  return status;
}
