// The reports of measured programs run as a test suite runs them: many processes of one
// program at once, death tests in both styles, and either OS layer linked.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "orva_test/shell_word.h"
#include "orva_test/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> words(std::string const& text) {
  std::istringstream in(text);
  std::vector<std::string> result;
  for (std::string word; in >> word;)
    result.push_back(word);
  return result;
}

// Starts `program` with `arguments` in `directory`, its standard input read from `input`,
// its standard output dropped.
pid_t start(std::string const& program, std::vector<std::string> const& arguments, int input,
            std::string const& directory) {
  std::vector<std::string> command = words(ORVA_TEST_EMULATOR);
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (std::string& word : command)
    argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input, STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
  pid_t pid = -1;
  int const error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int exit_status(pid_t pid) {
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string read_file(fs::path const& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

bool well_formed(fs::path const& file) {
  std::string const command =
      std::string(XMLLINT) + " --noout " + orva_test::shell_word(file.string()) + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// The files of `directory` whose names hold `infix`, by name.
std::vector<fs::path> files_with(std::string const& directory, std::string const& infix) {
  std::vector<fs::path> found;
  for (auto const& entry : fs::directory_iterator(directory)) {
    if (entry.path().filename().string().find(infix) != std::string::npos) found.push_back(entry.path());
  }
  std::sort(found.begin(), found.end());
  return found;
}

// TestSequence of each Latency metric in a metrics report.
std::vector<std::string> latency_names(std::string const& report) {
  std::string const metric = "<metric type=\"Latency\">";
  std::string const sequence = "name=\"TestSequence\">";
  std::vector<std::string> names;
  for (std::size_t at = report.find(metric); at != std::string::npos; at = report.find(metric, at + 1)) {
    std::size_t const from = report.find(sequence, at);
    if (from == std::string::npos) break;
    std::size_t const begin = from + sequence.size();
    names.push_back(report.substr(begin, report.find('<', begin) - begin));
  }
  return names;
}

// qemu-user cannot follow the threadsafe style's start of the test program again: under an
// emulator only the fast style is tried.
std::vector<char const*> death_test_styles() {
  if (std::string(ORVA_TEST_EMULATOR).empty()) return {"fast", "threadsafe"};
  return {"fast"};
}

bool have_xmllint() { return std::string(XMLLINT).find("NOTFOUND") == std::string::npos; }

// Forty processes of one program, each running one test as ctest runs the entries that
// gtest_discover_tests made, all ending at once: each run's report is there, whole.
TEST(ReportsOfManyRuns, EveryProcessKeepsItsWholeReport) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  orva_test::Temp_dir const temp{"usage_gauge"};
  int release[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  std::vector<pid_t> runs;
  runs.reserve(40);
  for (int n = 0; n < 40; ++n) {
    runs.push_back(start(MEASURED_PROGRAM, {"--gtest_filter=Each/Measured.Run/" + std::to_string(n), temp.path()},
                         release[0], temp.path()));
  }
  ::close(release[0]);
  ::close(release[1]);  // every run now sees the end of its input
  for (pid_t const pid : runs) {
    ASSERT_NE(pid, -1);
    EXPECT_EQ(exit_status(pid), 0);
  }
  std::map<std::string, int> measured;
  std::vector<fs::path> const metrics = files_with(temp.path(), "_metrics_");
  for (fs::path const& file : metrics) {
    EXPECT_TRUE(well_formed(file)) << file << ":\n" << read_file(file);
    for (std::string const& name : latency_names(read_file(file)))
      ++measured[name];
  }
  std::map<std::string, int> every_run_once;
  for (int n = 0; n < 40; ++n)
    every_run_once["Each/Measured_Run/" + std::to_string(n)] = 1;
  EXPECT_EQ(measured, every_run_once);
  std::vector<fs::path> const rss = files_with(temp.path(), "_rss_");
  EXPECT_EQ(rss.size(), 40u);
  for (fs::path const& file : rss)
    EXPECT_TRUE(well_formed(file)) << file << ":\n" << read_file(file);
  EXPECT_EQ(metrics.size() + rss.size(),
            static_cast<std::size_t>(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator())))
      << "no temporary file is left";
}

// A report that would pass the file-size limit is left out; the run's exit status stays its
// own, and no temporary file is left.
TEST(ReportsOfManyRuns, AReportPastTheFileSizeLimitIsLeftOut) {
  orva_test::Temp_dir const temp{"usage_gauge"};
  int release[2];
  ASSERT_EQ(::pipe2(release, O_CLOEXEC), 0);
  pid_t const pid =
      start(MEASURED_PROGRAM, {"--gtest_filter=Each/Measured.Run/0", temp.path()}, release[0], temp.path());
  ::close(release[0]);
  ASSERT_NE(pid, -1);
  rlimit const limit{200, 200};
  EXPECT_EQ(::prlimit(pid, RLIMIT_FSIZE, &limit, nullptr), 0);
  ::close(release[1]);
  EXPECT_EQ(exit_status(pid), 0);
  EXPECT_TRUE(fs::is_empty(temp.path()));
}

// A death test's child that ends in exit writes no report: the one report of the run is
// the parent's, with the parent's one measurement.
TEST(ReportsOfManyRuns, ADeathTestsChildWritesNothing) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  for (char const* style : death_test_styles()) {
    orva_test::Temp_dir const temp{"usage_gauge"};
    int const input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    pid_t const pid =
        start(MEASURED_PROGRAM,
              {"--gtest_filter=Forked.ChildThatExits", std::string("--gtest_death_test_style=") + style, temp.path()},
              input, temp.path());
    ::close(input);
    ASSERT_NE(pid, -1);
    EXPECT_EQ(exit_status(pid), 0) << style;
    std::vector<fs::path> const metrics = files_with(temp.path(), "_metrics_");
    ASSERT_EQ(metrics.size(), 1u) << style;
    EXPECT_TRUE(well_formed(metrics[0])) << style << ": " << read_file(metrics[0]);
    EXPECT_THAT(latency_names(read_file(metrics[0])), testing::ElementsAre("Forked_ChildThatExits")) << style;
    EXPECT_EQ(files_with(temp.path(), "_rss_").size(), 1u) << style;
  }
}

// With the OS-call double linked and no Process mock alive, the reports still bear the
// program's name and lie beside it, not in the working directory.
TEST(ReportsOfManyRuns, TheReportsNameTheProgramWhicheverOsLayerIsLinked) {
  if (!have_xmllint()) GTEST_SKIP() << "xmllint is not installed";
  orva_test::Temp_dir const temp{"usage_gauge"};
  std::string const program = temp.file("measured");
  fs::copy_file(MEASURED_PROGRAM_ON_MOCK_OS, program);
  fs::create_directory(temp.file("work"));
  int const input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  pid_t const pid = start(program, {"--gtest_filter=Each/Measured.Run/0"}, input, temp.file("work"));
  ::close(input);
  ASSERT_NE(pid, -1);
  EXPECT_EQ(exit_status(pid), 0);
  EXPECT_TRUE(fs::is_empty(temp.file("work")));
  std::vector<fs::path> const metrics = files_with(temp.path(), "measured_metrics_");
  std::vector<fs::path> const rss = files_with(temp.path(), "measured_rss_");
  ASSERT_EQ(metrics.size(), 1u);
  ASSERT_EQ(rss.size(), 1u);
  std::string sequence = program;
  sequence.erase(std::remove(sequence.begin(), sequence.end(), '/'), sequence.end());
  EXPECT_THAT(read_file(rss[0]), testing::HasSubstr("name=\"TestSequence\">" + sequence + "</value>"));
}

}  // namespace
