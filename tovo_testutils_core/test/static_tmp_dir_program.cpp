// A test program for the removal of the process-wide temporary directory: each test
// prints the directory's path, and one leaves a file in it, so that removing it fails.
// With --after-the-run the program leaves a file there after googletest's run, when only
// the removal at exit can notice it. With --in-an-environment a global environment, ahead
// of another one, makes the directory in its SetUp.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iostream>

#include "tovo/testutils/auto_deleter.h"

namespace {

void leave_a_file() {
  std::ofstream(tovo::testutils::add_tmp_dir("left")) << "x";
  std::cout << "directory: " << tovo::testutils::get_static_tmp_dir() << std::endl;
}

TEST(StaticTmpDir, LeavesNothing) { std::cout << "directory: " << tovo::testutils::get_static_tmp_dir() << std::endl; }

TEST(StaticTmpDir, LeavesAFile) { leave_a_file(); }

struct Makes_the_directory : testing::Environment {
  void SetUp() override { std::cout << "directory: " << tovo::testutils::get_static_tmp_dir() << std::endl; }
};
struct Does_nothing : testing::Environment {};

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "--in-an-environment") == 0) {
    testing::AddGlobalTestEnvironment(new Makes_the_directory);
    testing::AddGlobalTestEnvironment(new Does_nothing);
  }
  int const status = RUN_ALL_TESTS();
  if (argc > 1 && std::strcmp(argv[1], "--after-the-run") == 0) leave_a_file();
  return status;
}
