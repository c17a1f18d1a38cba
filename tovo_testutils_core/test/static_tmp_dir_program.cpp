// A test program for the removal of the process-wide temporary directory: each test
// prints the directory's path ("directory: <path>", in every process that asks for it),
// and one leaves a file in it, so that removing it fails. With --after-the-run the program
// leaves a file there after googletest's run, when only the removal at exit can notice it.
// With --in-an-environment a global environment, ahead of another one, makes the directory
// in its SetUp. The death tests are run in the style that the command line asks for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

#include "tovo/testutils/auto_deleter.h"
#include "tovo/testutils/file_utils.h"
#include "tovo/testutils/tmp_mode_change.h"

namespace {

using namespace tovo::testutils;

void print_directory() { std::cout << "directory: " << get_static_tmp_dir() << std::endl; }

void leave_a_file() {
  std::ofstream(add_tmp_dir("left")) << "x";
  print_directory();
}

TEST(StaticTmpDir, LeavesNothing) { print_directory(); }

TEST(StaticTmpDir, LeavesAFile) { leave_a_file(); }

// The code under test ends as a daemon's main does: with exit, in a child of the test.
struct Fixture_with_a_file : testing::Test {
  Auto_deleter const file = create_tmp_file_in_tmp_dir("fixture");
  void SetUp() override { print_directory(); }
};

TEST_F(Fixture_with_a_file, ChildThatExits) {
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(file_exists(file.get_path()));
  Auto_deleter const later = create_tmp_file_in_tmp_dir("later");
  EXPECT_TRUE(file_exists(later.get_path()));
}

TEST(StaticTmpDir, ChildThatExitsBeforeAnyFile) {
  print_directory();
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  Auto_deleter const later = create_tmp_file_in_tmp_dir("later");
  EXPECT_TRUE(file_exists(later.get_path()));
}

// A directory that several tests share, made once and deleted at exit: by this process,
// not by the child of a death test, which ends in exit too.
std::string const& shared_directory() {
  static Auto_deleter const directory = create_tmp_dir();
  return directory.get_path();
}

TEST(StaticTmpDir, ChildThatExitsBesideASharedDirectory) {
  std::cout << "directory: " << shared_directory() << std::endl;
  static Tmp_read_only const read_only(shared_directory());  // undone at exit, before it goes
  EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
  EXPECT_TRUE(file_exists(shared_directory()));
  EXPECT_EQ(get_mode(shared_directory()) & 07777, 0500u);
}

TEST_F(Fixture_with_a_file, ChildThatDies) {
  EXPECT_EXIT(::_exit(3), testing::ExitedWithCode(3), "");
  EXPECT_DEATH(std::abort(), "");
}

// The child makes the directory, which its parent never asked for.
TEST(StaticTmpDir, ChildThatMakesTheDirectory) {
  EXPECT_EXIT(
      {
        print_directory();
        Auto_deleter const file = create_tmp_file_in_tmp_dir("child");
        ::_exit(0);
      },
      testing::ExitedWithCode(0), "");
}

struct Makes_the_directory : testing::Environment {
  void SetUp() override { print_directory(); }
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
