// A test program for the removal of the process-wide temporary directory: each test
// prints the directory's path, and one leaves a file in it, so that removing it fails.
// With --after-the-run the program leaves a file there after googletest's run, when only
// the removal at exit can notice it.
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

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  int const status = RUN_ALL_TESTS();
  if (argc > 1 && std::strcmp(argv[1], "--after-the-run") == 0) leave_a_file();
  return status;
}
