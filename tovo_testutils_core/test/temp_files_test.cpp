/*
 * Tests the temporary files, directories and mode changes that undo themselves, and the file
 * helpers used with them. Most tests work inside a directory of their own and delete by hand what
 * no owner covers, because a directory that is not empty cannot be deleted when its owner goes.
 * Failures that a cleanup should report are caught with failures_of and compared as text. Cleanup
 * at process exit cannot be observed from within, so a separate program is run for it and judged
 * by its output, its exit status and the directories it printed.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "orva_test/shell_word.h"
#include "recorded_failures.h"
#include "tovo/testutils/auto_deleter.h"
#include "tovo/testutils/file_utils.h"
#include "tovo/testutils/tmp_mode_change.h"

namespace {

using namespace tovo::testutils;

// The temporary stream is closed at the end of the statement, so the content can be read through
// the path on return.
void write_file(std::string const& path, std::string const& content) { std::ofstream(path) << content; }

TEST(TempFiles, TemporaryDirectoriesAreDistinctAndVanish) {
  std::string first_path;
  std::string second_path;
  {
    Auto_deleter first = create_tmp_dir();
    Auto_deleter second = create_tmp_dir();
    // Copied out because the paths are checked after their owners are gone.
    first_path = first.get_path();
    second_path = second.get_path();
    EXPECT_NE(first_path, second_path);
    for (std::string const& path : {first_path, second_path}) {
      // rfind from position 0 can only match at the start, which makes it a prefix test.
      EXPECT_EQ(path.rfind("/tmp/ara_per_test.", 0), 0u) << path;
      EXPECT_EQ(path.size(), std::string("/tmp/ara_per_test.XXXXXX").size());
      EXPECT_TRUE(file_exists(path));
    }
  }
  EXPECT_FALSE(file_exists(first_path));
  EXPECT_FALSE(file_exists(second_path));
}

TEST(TempFiles, ExistingPathIsReportedAndStillDeleted) {
  Auto_deleter dir = create_tmp_dir();
  std::string const path = dir.get_path() + "/f";
  write_file(path, "x");
  std::vector<std::string> failures;
  // The owner lives and dies inside the lambda, so failures from its constructor and its
  // destructor are both caught. Exactly one is expected: the deletion itself must succeed in
  // silence.
  failures = failures_of([&] { Auto_deleter owner(path, false); });
  // An assertion, since the next line reads the first element.
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("file " + path + " should not exist but does"), std::string::npos) << failures[0];
  EXPECT_FALSE(file_exists(path));
}

TEST(TempFiles, DirectoryThatIsNotEmptyIsReportedTwice) {
  Auto_deleter dir = create_tmp_dir();
  std::string const inner = dir.get_path() + "/inner";
  make_dir(inner, 0700);
  write_file(inner + "/left", "x");
  // The file inside makes the deletion fail. One failure tells why the call failed, the other that
  // the path is still there.
  auto const failures = failures_of([&] { Auto_deleter owner(inner, true); });
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_NE(failures[0].find("deleting " + inner + " failed: Directory not empty"), std::string::npos) << failures[0];
  EXPECT_NE(failures[1].find("supposedly deleted file " + inner + " still exists"), std::string::npos) << failures[1];
  // The file goes before its directory, since only an empty directory can be removed, and both
  // before dir is destroyed.
  std::remove((inner + "/left").c_str());
  std::remove(inner.c_str());
}

TEST(TempFiles, PathDeletedByTheTestIsNotReported) {
  auto const failures = failures_of([] {
    Auto_deleter file = create_tmp_file_in_tmp_dir("early");
    EXPECT_TRUE(file_exists(file.get_path()));
    file.remove();
    EXPECT_FALSE(file_exists(file.get_path()));
    // Nothing is left to delete here, so the ignored result is an error. The destructor that
    // follows must also accept the missing path without a report.
    std::remove(file.get_path().c_str());
  });
  EXPECT_TRUE(failures.empty());
}

TEST(TempFiles, MovedOwnerDeletesOnce) {
  Auto_deleter dir = create_tmp_dir();
  std::string const path = dir.get_path() + "/moved";
  auto const failures = failures_of([&] {
    Auto_deleter target;
    {
      Auto_deleter source = create_tmp_file(path);
      target = std::move(source);
      // A moved-from deleter owns nothing: that is the behaviour under test.
      EXPECT_TRUE(source.get_path().empty());  // NOLINT(bugprone-use-after-move,clang-analyzer-cplusplus.Move)
    }
    // The source is destroyed by now; the file survives because the move passed its ownership to
    // target.
    EXPECT_TRUE(file_exists(path));
  });
  EXPECT_TRUE(failures.empty());
  EXPECT_FALSE(file_exists(path));
}

TEST(TempFiles, ModeChangesAreUndone) {
  Auto_deleter dir = create_tmp_dir();
  std::string const file = dir.get_path() + "/f";
  write_file(file, "x");
  // Set with chmod, which the umask does not affect, so the mode to be restored is known exactly.
  chmod_(file, 0644);
  {
    Tmp_read_only read_only(file);
    // get_mode returns the file type bits too; the mask keeps the permission and special bits.
    EXPECT_EQ(get_mode(file) & 07777, 0400u);
  }
  EXPECT_EQ(get_mode(file) & 07777, 0644u);
  {
    Tmp_mode_change not_readable = create_tmp_not_readable(file);
    // Read permission is taken from owner and group only: 0644 without 0440 leaves 0204.
    EXPECT_EQ(get_mode(file) & 07777, 0204u);
  }
  EXPECT_EQ(get_mode(file) & 07777, 0644u);
  std::string const sub = dir.get_path() + "/d";
  make_dir(sub, 0755);
  {
    Tmp_read_only read_only(sub);
    EXPECT_EQ(get_mode(sub) & 07777, 0500u);
    // The constructor has already given a directory 0500, so this changes nothing visible. It must
    // not replace the stored mode either: 0755 is expected after the scope.
    read_only.set_user_rx();
    EXPECT_EQ(get_mode(sub) & 07777, 0500u);
  }
  EXPECT_EQ(get_mode(sub) & 07777, 0755u);
  std::remove(file.c_str());
  std::remove(sub.c_str());
}

// A link swapped in at the path between the change and the restore, as anyone may do in a
// folder that others can write, does not get the stored mode applied to its target.
TEST(TempFiles, ModeIsRestoredOnTheFileThatWasChanged) {
  Auto_deleter dir = create_tmp_dir();
  std::string const file = dir.get_path() + "/f";
  std::string const moved = dir.get_path() + "/moved";
  std::string const other = dir.get_path() + "/other";
  write_file(file, "x");
  write_file(other, "y");
  chmod_(file, 0644);
  // The two files get different modes, so that 0644 applied to the wrong one would show.
  chmod_(other, 0600);
  {
    Tmp_read_only const read_only(file);
    // The rename keeps the same file under a new name. The held descriptor follows it there, while
    // the old path becomes a link to the other file.
    rename(file, moved);
    ASSERT_EQ(::symlink(other.c_str(), file.c_str()), 0);
  }
  EXPECT_EQ(get_mode(other) & 07777, 0600u);
  EXPECT_EQ(get_mode(moved) & 07777, 0644u);
  // Removing the old path deletes the link, not its target, so all three names have to be listed.
  for (std::string const& path : {file, moved, other})
    std::remove(path.c_str());
}

// Undoing a mode change takes no memory: with none left, the destructor still restores the
// mode instead of ending the process.
TEST(TempFiles, ModeIsRestoredWithoutMemory) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  Auto_deleter dir = create_tmp_dir();
  std::string const file = dir.get_path() + "/f";
  write_file(file, "x");
  chmod_(file, 0644);
  // The memory limit is confined to a child; the parent can then check the file with its own
  // memory intact.
  pid_t const child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // With these open, the next descriptor is above 9. "/proc/self/fd/" has 14 characters, so two
    // digits make 16, one more than a libstdc++ string holds without allocating.
    for (int i = 0; i < 12; ++i)  // a descriptor number of two digits, too long to be kept inline
      ::dup(STDERR_FILENO);
    // Made before memory runs out, and on the heap so that reset() can run the destructor at a
    // chosen moment.
    auto change = std::make_unique<Tmp_read_only>(file);
    std::vector<void*> taken;
    // Reserved in advance, because push_back could not grow the vector once the limit is in force.
    // This is room for 4194304 pointers.
    taken.reserve(1U << 22U);
    rlimit current{};
    ::getrlimit(RLIMIT_AS, &current);
    std::ifstream status{"/proc/self/status"};
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("VmSize:", 0) != 0) continue;
      // The value follows the seven characters of "VmSize:" and is in kB; stoul skips the blanks
      // before it and stops at the unit.
      rlim_t const bytes = static_cast<rlim_t>(std::stoul(line.substr(7))) * 1024;
      // With the limit at the present size no further memory can be mapped, which leaves malloc
      // only what the process already has.
      rlimit const tight{bytes, current.rlim_max};
      // _Exit runs no destructors or exit handlers, so the child does not delete what the parent
      // owns. The codes 3 and 4 tell a failed setup from a failed restore.
      if (::setrlimit(RLIMIT_AS, &tight) != 0) std::_Exit(3);
    }
    // Sizes halve from 4096 to 8: large blocks are used up first, then the remnants too small for
    // them.
    for (std::size_t size = 4096; size >= 8 && taken.size() < taken.capacity(); size /= 2) {
      while (taken.size() < taken.capacity()) {  // every free block of this size and above
        void* const block = std::malloc(size);
        if (block == nullptr) break;
        taken.push_back(block);
      }
    }
    // A full vector means that memory may not have run out, so the restore would prove nothing.
    if (taken.size() == taken.capacity()) std::_Exit(4);
    // An exception leaving the noexcept destructor would end the child by a signal, which the
    // parent sees through WIFEXITED.
    change.reset();
    std::_Exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Read and cleaned up before the assertions below, which return early and would leave the file
  // in the directory.
  unsigned int const mode = get_mode(file) & 07777;
  std::remove(file.c_str());
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(mode, 0644u);
}

TEST(TempFiles, FileFunctionsOnPresentAndMissingPaths) {
  Auto_deleter dir = create_tmp_dir();
  std::string const file = dir.get_path() + "/f";
  std::string const missing = dir.get_path() + "/missing";
  write_file(file, "hello");
  EXPECT_EQ(get_file_size(file), 5u);
  EXPECT_EQ(get_file_content(file), "hello");
  EXPECT_FALSE(file_is_empty(file));
  EXPECT_EQ(get_file_size(missing), 0u);
  EXPECT_EQ(get_file_content(missing), "");
  EXPECT_TRUE(file_is_empty(missing));
  // A missing source is no error and must leave the destination alone; the content read after the
  // next rename shows that it did.
  EXPECT_NO_THROW(rename(missing, file));
  EXPECT_NO_THROW(fdatasync(missing));
  EXPECT_NO_THROW(fdatasync(file));
  rename(file, missing);
  EXPECT_EQ(get_file_content(missing), "hello");
  std::remove(missing.c_str());
  EXPECT_EQ(get_non_existent_file(), "/tmp/blablablablabla");
}

// A FIFO has no data to flush: an error, at once, even with no writer at its other end.
TEST(TempFiles, FdatasyncOfAFifoFailsWithoutWaiting) {
  Auto_deleter dir = create_tmp_dir();
  std::string const fifo = dir.get_path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The child reports the errno as its exit code, or 0 if nothing was thrown. Should open() block,
  // the alarm kills it after 20 seconds and the expected exit code never comes.
  EXPECT_EXIT(
      {
        ::alarm(20);
        int code = 0;
        try {
          fdatasync(fifo);
        } catch (std::system_error const& error) {
          code = error.code().value();
        }
        // A threadsafe-style child made a directory of its own.
        std::remove(fifo.c_str());
        std::remove(dir.get_path().c_str());
        std::exit(code);
      },
      testing::ExitedWithCode(EINVAL), "");
  // A fast style child has already deleted this very FIFO, and the call then does nothing. A
  // threadsafe one deleted its own, so this one is still there.
  std::remove(fifo.c_str());
}

// Loading the library adds nothing to the environment, which the program and the processes
// it starts own: the processes of a death test find their run without it.
TEST(TempFiles, LoadingTheLibraryLeavesTheEnvironmentAlone) {
  // The kernel keeps here the environment the process was started with, as entries ended by a null
  // character; environ is the current one.
  std::ifstream in("/proc/self/environ", std::ios::binary);
  std::vector<std::string> at_start;
  for (std::string entry; std::getline(in, entry, '\0');)
    at_start.push_back(entry);
  // Without this an unreadable file would make every entry look added.
  ASSERT_FALSE(at_start.empty());
  std::vector<std::string> added;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    // Whole "NAME=value" entries are compared, so a changed value counts as added too.
    if (std::find(at_start.begin(), at_start.end(), *entry) == at_start.end()) added.emplace_back(*entry);
  }
  EXPECT_EQ(added, std::vector<std::string>{});
}

TEST(TempFiles, MakeDirsMakesEveryAncestor) {
  Auto_deleter dir = create_tmp_dir();
  std::string const deep = dir.get_path() + "/a/b/c";
  make_dirs(deep, 0700);
  EXPECT_TRUE(file_exists(dir.get_path() + "/a/b"));
  EXPECT_TRUE(file_exists(deep));
  // The trailing slash makes the loop in make_dirs visit the full path as an ancestor; it exists,
  // so nothing is made.
  EXPECT_NO_THROW(make_dirs(deep + "/", 0700));
  try {
    // Unlike make_dirs, make_dir treats an existing directory as an error.
    make_dir(deep, 0700);
    ADD_FAILURE() << "no error";
  } catch (std::system_error const& error) {
    EXPECT_EQ(error.code().value(), EEXIST);
    EXPECT_EQ(std::string(error.what()), "mkdir('" + deep + "'): File exists");
  }
  // Deepest first, as each directory must be empty to be removed.
  for (char const* sub : {"/a/b/c", "/a/b", "/a"})
    std::remove((dir.get_path() + sub).c_str());
}

// Each failed system call is thrown with its errno and the call's own text.
TEST(TempFiles, FailedCallsThrowTheirTextAndErrno) {
  Auto_deleter dir = create_tmp_dir();
  std::string const file = dir.get_path() + "/f";
  std::string const missing = dir.get_path() + "/missing";
  write_file(file, "x");
  // Each text is the whole of what(): the string given to system_error, then ": " and the system's
  // message. Tmp_mode_change says "stat(" although its failing call is open(). The rename case
  // needs an existing source, or rename would return before the system call.
  std::pair<std::function<void()>, std::string> const cases[] = {
      {[&] { get_mode(missing); }, "stat(" + missing + "): No such file or directory"},
      {[&] { chmod_(missing, 0600); }, "chmod(" + missing + "): No such file or directory"},
      {[&] { Tmp_mode_change change(missing, 0600); }, "stat(" + missing + "): No such file or directory"},
      {[&] { make_user_defined_tmp_dir(missing + "/sub"); }, "mkdir(" + missing + "/sub): No such file or directory"},
      {[&] { rename(file, missing + "/sub"); }, "rename(): No such file or directory"},
  };
  for (auto const& [call, text] : cases) {
    try {
      call();
      ADD_FAILURE() << "no error: " << text;
    } catch (std::system_error const& error) {
      EXPECT_EQ(error.code(), std::error_code(ENOENT, std::system_category()));
      EXPECT_EQ(std::string(error.what()), text);
    }
  }
  std::remove(file.c_str());
}

TEST(TempFiles, StaticDirectoryIsMadeOnce) {
  std::string const path = get_static_tmp_dir();
  EXPECT_EQ(get_static_tmp_dir(), path);
  EXPECT_TRUE(file_exists(path));
  EXPECT_EQ(add_tmp_dir("x"), path + "/x");
  // add_tmp_dir only composes a path and makes nothing there.
  EXPECT_FALSE(file_exists(path + "/x"));
}

struct Program_run {
  std::string output;
  // The exit code, or -1 if the program could not be started or did not exit normally.
  int status;
  std::string directory;                 // what the program printed first as its temporary directory
  std::vector<std::string> directories;  // all it printed, its death tests' processes' included
};

// Runs the program through the shell and collects its output and directories. The arguments are
// passed on as they are, so a caller must quote what the shell would expand. Standard error is
// merged in, which lets a test search one text for everything.
Program_run run_static_tmp_dir_program(std::string const& arguments) {
  Program_run run{{}, -1, {}, {}};
  std::string const command = std::string{ORVA_TEST_EMULATOR} + " " +
                              orva_test::shell_word(ORVA_TEST_STATIC_TMP_DIR_PROGRAM) + " " + arguments + " 2>&1";
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char chunk[512];
    while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
      run.output.append(chunk, n);
    int const status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string const label = "directory: ";
  // Collects the rest of the line after each label. The label has 11 characters, so for a match at
  // 100 the path starts at 111. If no newline follows, the count is huge and substr stops at the
  // end of the output.
  for (std::size_t start = run.output.find(label); start != std::string::npos;
       start = run.output.find(label, start + 1)) {
    std::size_t const from = start + label.size();
    run.directories.push_back(run.output.substr(from, run.output.find('\n', from) - from));
  }
  if (!run.directories.empty()) run.directory = run.directories.front();
  return run;
}

TEST(TempFiles, StaticDirectoryIsRemovedAtTheEndOfTheRun) {
  Program_run const run = run_static_tmp_dir_program("--gtest_filter=StaticTmpDir.LeavesNothing");
  EXPECT_EQ(run.status, 0) << run.output;
  // Asserted first: with no directory printed, the check for its absence would pass without
  // meaning.
  ASSERT_EQ(run.directory.rfind("/tmp/ara_per_test.", 0), 0u) << run.output;
  EXPECT_FALSE(file_exists(run.directory));
}

TEST(TempFiles, StaticDirectoryMadeByAGlobalEnvironmentIsRemovedAtTheEndOfTheRun) {
  // InitGoogleTest takes its own flags out of argv, which leaves the program's option at argv[1].
  Program_run const run = run_static_tmp_dir_program("--in-an-environment --gtest_filter=StaticTmpDir.LeavesNothing");
  EXPECT_EQ(run.status, 0) << run.output;
  ASSERT_EQ(run.directory.rfind("/tmp/ara_per_test.", 0), 0u) << run.output;
  EXPECT_FALSE(file_exists(run.directory));
}

// A file left in the directory fails the run: in a test, before googletest's verdict;
// after the run, at exit. Either way the exit status tells.
TEST(TempFiles, StaticDirectoryThatCannotBeRemovedFailsTheRun) {
  // The second filter excludes every test, so the file is left only after the run. The inner
  // quotes keep the shell from expanding the star.
  for (char const* arguments : {"--gtest_filter=StaticTmpDir.LeavesAFile", "'--gtest_filter=-*' --after-the-run"}) {
    Program_run const run = run_static_tmp_dir_program(arguments);
    ASSERT_EQ(run.directory.rfind("/tmp/ara_per_test.", 0), 0u) << run.output;
    EXPECT_NE(run.status, 0) << run.output;
    std::size_t const failure = run.output.find("deleting " + run.directory + " failed: Directory not empty");
    EXPECT_NE(failure, std::string::npos) << run.output;
    if (std::string(arguments).find("after") == std::string::npos) {
      // The last such marker opens googletest's closing summary; a failure reported after it would
      // come too late to count in the verdict.
      EXPECT_LT(failure, run.output.rfind("[==========]")) << run.output;
    }
    // The program could not delete its directory, so the test does, file first.
    std::remove((run.directory + "/left").c_str());
    std::remove(run.directory.c_str());
  }
}

// A death test's child that ends in exit leaves its parent's directory and files alone, and
// what the children of either style made is gone when the run ends.
TEST(TempFiles, DeathTestsOfEitherStyleLeaveNothingBehind) {
  // qemu-user cannot follow the threadsafe style's start of the program again: under an
  // emulator only the fast style is tried.
  bool const emulated = !std::string(ORVA_TEST_EMULATOR).empty();
  // The numbers are lower bounds on the paths printed. They are higher for the threadsafe style,
  // whose children run the test from its start and print again. In ChildThatMakesTheDirectory only
  // the child prints, hence 1 in both styles.
  for (auto const& [style, filter, printed] :
       {std::tuple{"fast", "Fixture_with_a_file.*:StaticTmpDir.ChildThatExits*", 3u},
        {"threadsafe", "Fixture_with_a_file.*:StaticTmpDir.ChildThatExits*", 6u},
        {"fast", "StaticTmpDir.ChildThatMakesTheDirectory", 1u},
        {"threadsafe", "StaticTmpDir.ChildThatMakesTheDirectory", 1u}}) {
    if (emulated && std::string(style) == "threadsafe") continue;
    Program_run const run =
        run_static_tmp_dir_program(std::string("--gtest_death_test_style=") + style + " --gtest_filter=" + filter);
    EXPECT_EQ(run.status, 0) << style << ": " << run.output;
    EXPECT_GE(run.directories.size(), printed) << style << ": " << run.output;
    for (std::string const& directory : run.directories) {
      EXPECT_EQ(directory.rfind("/tmp/ara_per_test.", 0), 0u) << directory;
      EXPECT_FALSE(file_exists(directory)) << style << ": " << directory << " is left";
    }
  }
}

// A link that the test made is deleted itself, whether its target is there or not.
TEST(TempFiles, LinksAreDeletedDanglingOrNot) {
  Auto_deleter dir = create_tmp_dir();
  std::string const target = dir.get_path() + "/target";
  write_file(target, "x");
  // The second link points to nothing, so an owner that looked through the link would take it for
  // already deleted.
  for (std::string const& to : {target, dir.get_path() + "/missing"}) {
    std::string const link = dir.get_path() + "/link";
    ASSERT_EQ(::symlink(to.c_str(), link.c_str()), 0);
    auto const failures = failures_of([&] { Auto_deleter const owner(link, true); });
    EXPECT_TRUE(failures.empty()) << to << ": " << testing::PrintToString(failures);
    struct ::stat info {};
    // lstat examines the link itself. file_exists would not do: it follows links and calls a
    // dangling one missing even while it is there.
    EXPECT_NE(::lstat(link.c_str(), &info), 0) << to;
    ::unlink(link.c_str());
  }
  // The target outlives both passes, which shows that no deletion went through the link.
  EXPECT_TRUE(file_exists(target));
  std::remove(target.c_str());
}

}  // namespace
