/*
 * Runs the directory getters, join_path and get_executable_path for real and compares their
 * results with fixed strings or with the file system. The directory tests share one table whose
 * row order doubles as the numbering of Directory_type. The long-path test builds its own folder
 * tree, copies a helper program into it and reads that program's output through a pipe.
 */
#include "tovo/osal/common.h"
#include "orva_test/shell_word.h"
#include "orva_test/temp_dir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

namespace common = tovo::osal::common;
using common::Directory_type;
using common::Directory_variant;

// Pairs two getters with the strings they must return; the full path is also what get_directory
// must give for the kind numbered like the row.
struct Row {
  std::string (*relative)();
  std::string (*full)();
  char const* relative_path;
  char const* full_path;
};

TEST(Directories, EveryGetterGivesItsRowOfTheTable) {
  Row const rows[] = {
      {common::get_bin_dir, common::get_full_bin_dir, "bin", "/usr/bin"},
      {common::get_sbin_dir, common::get_full_sbin_dir, "sbin", "/usr/sbin"},
      {common::get_libexec_dir, common::get_full_libexec_dir, "libexec", "/usr/libexec"},
      {common::get_sysconf_dir, common::get_full_sysconf_dir, "etc", "/etc"},
      {common::get_sharedstate_dir, common::get_full_sharedstate_dir, "com", "/usr/com"},
      {common::get_localstate_dir, common::get_full_localstate_dir, "var", "/var"},
      {common::get_runstate_dir, common::get_full_runstate_dir, "var/run", "/var/run"},
      {common::get_lib_dir, common::get_full_lib_dir, "lib", "/usr/lib"},
      {common::get_dataroot_dir, common::get_full_dataroot_dir, "share", "/usr/share"},
      {common::get_data_dir, common::get_full_data_dir, "share", "/usr/share"},
      {common::get_adaptive_sysconf_dir, common::get_full_adaptive_sysconf_dir, "etc/adaptive", "/etc/adaptive"},
      {common::get_adaptive_runstate_dir, common::get_full_adaptive_runstate_dir, "var/run/adaptive",
       "/var/run/adaptive"},
  };
  // Counts along with the rows, so a row's position must equal its enumerator's value: bin is 0
  // and the last row is 11. Reordering or inserting a row breaks the cast below.
  int kind = 0;
  for (Row const& row : rows) {
    EXPECT_EQ(row.relative(), row.relative_path);
    EXPECT_EQ(row.full(), row.full_path);
    EXPECT_EQ(common::get_directory(static_cast<Directory_type>(kind), Directory_variant::full), row.full_path);
    ++kind;
  }
  EXPECT_EQ(common::get_install_prefix(), "/usr");
  EXPECT_EQ(common::get_adaptive_dir(), "adaptive");
}

TEST(Directories, AnyOtherVariantIsRelativeAndAnUnknownKindIsEmpty) {
  EXPECT_EQ(common::get_directory(Directory_type::bin, static_cast<Directory_variant>(7)), "bin");
  // The table ends at 11, so 12 is the first value past it; -1 covers the other side.
  EXPECT_EQ(common::get_directory(static_cast<Directory_type>(12), Directory_variant::full), "");
  EXPECT_EQ(common::get_directory(static_cast<Directory_type>(-1), Directory_variant::relative), "");
}

TEST(JoinPath, PutsOneSlashBetweenElementsAndNormalisesNothing) {
  // A slash already ending an element is kept, so "a/" and "b" give "a//b", and an empty middle
  // element leaves two slashes together.
  std::pair<std::vector<std::string>, char const*> const cases[] = {
      {{"a", "b"}, "a/b"}, {{"a/", "b"}, "a//b"}, {{""}, ""}, {{}, ""}, {{"/x", "", "y"}, "/x//y"}};
  for (auto const& [elements, joined] : cases)
    EXPECT_EQ(common::join_path(elements), joined);
}

TEST(ExecutablePath, IsThisProgram) {
  EXPECT_EQ(common::get_executable_path(), std::filesystem::canonical("/proc/self/exe").string());
}

// A path longer than the first read's buffer comes back whole: the helper program is
// copied into a folder whose path is far longer than 256 bytes and asked for its own path.
TEST(ExecutablePath, LongerThanTheFirstBufferComesBackWhole) {
  orva_test::Temp_dir const root{"orva_osal_test"};
  std::filesystem::path dir = root.path();
  // Six names of 60 letters, each with its slash, add 366 characters, so the path passes 256
  // whatever the temporary root is, while each name stays within the usual 255-byte limit.
  for (int i = 0; i < 6; ++i)
    dir /= std::string(60, static_cast<char>('a' + i));
  std::filesystem::create_directories(dir);
  std::filesystem::path const program = dir / "print_executable_path";
  std::filesystem::copy_file(ORVA_TEST_PRINT_EXECUTABLE_PATH, program);
  ASSERT_GT(program.string().size(), 256U);

  std::string output;
  std::string const command = std::string{ORVA_TEST_EMULATOR} + " " + orva_test::shell_word(program.string());
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[512];
    // fread returns 0 at end of file, which ends the loop; the count is passed to append because
    // chunk has no terminator.
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
      output.append(chunk, n);
    EXPECT_EQ(::pclose(pipe), 0);
  }
  // Also catches a failed popen, since output then stays empty.
  EXPECT_EQ(output, program.string());
}

}  // namespace
