// The doubles as processes: logging from static destructors and exit handlers touches
// nothing destroyed, the mock still reports the expectations left unmet, console lines
// survive signals and full pipes, and forked children end.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>

#include "orva_test/shell_word.h"

namespace {

struct Run {
  int status;
  std::string output;
};

/// Runs `program` with the words `arguments` and the settings `env`.
Run run(std::string const& program, std::string const& arguments = "", std::string const& env = "") {
  Run result{-1, {}};
  std::string const command =
      "env " + env + " " + ORVA_TEST_EMULATOR + " " + orva_test::shell_word(program) + " " + arguments + " 2>&1";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char chunk[4096];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;)
    result.output.append(chunk, n);
  int const status = ::pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

TEST(DoublesAtExit, TheConsoleDoubleLogsSafelyDuringExit) {
  auto const r = run(STUB_EXIT_PROBE);
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(" before exit\n"), std::string::npos) << r.output;
}

TEST(DoublesAtExit, TheMockVerifiesItsExpectationsAtExit) {
  auto const r = run(MOCK_EXIT_PROBE);
  EXPECT_LT(r.status, 128) << "no crash: " << r.output;
  EXPECT_NE(r.output.find("never logged"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("Actual function call count doesn't match"), std::string::npos) << r.output;
}

TEST(DoublesAtExit, TheMockFailsAGoogletestRunThatLeavesAnExpectationUnmet) {
  auto const r = run(MOCK_VERDICT_PROBE);
  EXPECT_EQ(r.status, 1) << r.output;
  std::size_t const failure = r.output.find("Actual function call count doesn't match");
  ASSERT_NE(failure, std::string::npos) << r.output;
  EXPECT_LT(failure, r.output.rfind("[==========]")) << "before the verdict: " << r.output;
}

struct Double {
  char const* probe;
  char const* line;  // a message line "line <n>", the number captured
};
Double const kDoubles[] = {
    {STUB_19_03_PROBE, "[0-9]+ T0 \\[\x1b\\[34mInfo\x1b\\[0m\\]  line ([0-9]+)"},
    {STUB_20_11_PROBE, "[0-9]+ T0 \\[\x1b\\[34mInfo\x1b\\[0m\\]  line ([0-9]+)"},
    {MOCK_PROBE, "\\[\x1b\\[32m   Info\x1b\\[0m\\] line ([0-9]+)"},
};

TEST(DoublesAsProcesses, PrintEveryConsoleLineThroughSignalsAndAFullPipe) {
  constexpr int kLines = 5000;
  for (auto const& d : kDoubles) {
    for (char const* how : {"signals", "nonblocking"}) {
      std::string const arguments = std::string{"console-pipe "} + how + " " + std::to_string(kLines);
      std::string const what = std::string{d.probe} + " " + arguments;
      auto const r = run(d.probe, arguments);
      ASSERT_EQ(r.status, 0) << what << r.output;
      auto const start = r.output.find(" start\n");
      ASSERT_NE(start, std::string::npos) << what << r.output;
      std::istringstream lines{r.output.substr(start + 7)};
      std::regex const line{d.line};
      int next = 0;
      for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(text, match, line)) << what << ": " << text;
        ASSERT_EQ(std::stoi(match[1]), next++) << what;
      }
      EXPECT_EQ(next, kLines) << what;
    }
  }
}

// Each piece goes out whole, in one write, however long it is and however many threads
// print at once: no piece is split, and no character of it either.
TEST(DoublesAsProcesses, PrintEachLongPieceWholeFromManyThreads) {
  constexpr int kPieces = 250;
  std::string whole = ":";
  for (int i = 0; i < 300; ++i)
    whole += "\xc3\xa4";
  whole += "#";
  for (char const* probe : {STUB_19_03_PROBE, STUB_20_11_PROBE, MOCK_PROBE}) {
    for (char const* how : {"signals", "nonblocking"}) {
      std::string const what = std::string{probe} + " long-pieces " + how;
      auto const r = run(probe, std::string{"long-pieces "} + how + " " + std::to_string(kPieces));
      ASSERT_EQ(r.status, 0) << what << r.output.substr(0, 2000);
      std::size_t found = 0;
      for (auto at = r.output.find(whole); at != std::string::npos; at = r.output.find(whole, at + 1))
        ++found;
      EXPECT_EQ(found, 4U * kPieces) << what;
      EXPECT_EQ(r.output.find("\xc3\xc3"), std::string::npos) << what << ": a character is split";
    }
  }
}

// A global locale that groups digits and writes a decimal comma changes nothing that the
// doubles print: the time stamp, the thread and the numbers read as std::cout prints them.
TEST(DoublesAsProcesses, PrintNumbersAsStdCoutDoesUnderAGlobalLocale) {
  for (char const* probe : {STUB_19_03_PROBE, STUB_20_11_PROBE}) {
    auto const r = run(probe, "locale");
    ASSERT_EQ(r.status, 0) << probe << r.output;
    EXPECT_TRUE(std::regex_search(r.output, std::regex{"cout: 1234567 21\\.5\n[0-9]+ T0 \\[\x1b\\[34mInfo\x1b\\[0m\\]  "
                                                       "1234567 21\\.5\n"}))
        << probe << r.output;
  }
}

// With the console doubles of both flavours in one process, each reaches only its own
// state, its locks among it (one that printed under the other's console lock could hang a
// fork while it waits on that lock): each numbers the threads that log through it on its
// own, so the first thread that logs through 20-11 is its T0 whatever 19-03 has seen.
TEST(DoublesAsProcesses, BothFlavoursInOneProcessKeepTheirStateApart) {
  auto const r = run(BOTH_STUBS, "threads");
  ASSERT_EQ(r.status, 0) << r.output;
  for (auto const& [thread, value] : {std::pair{"T0", "1"}, {"T0", "2"}, {"T1", "3"}}) {
    std::regex const line{std::string{"(^|\n)[0-9]+ "} + thread + " \\[\x1b\\[34mInfo\x1b\\[0m\\]  " + value + "\n"};
    EXPECT_TRUE(std::regex_search(r.output, line)) << thread << " " << value << ":\n" << r.output;
  }
}

// Threads that print first, all at once, race on nothing of std::cout: each double sets its
// fill character, which the first call of fill() writes, as it loads. Their messages' pieces
// may mix; each comes out whole.
TEST(DoublesAsProcesses, PrintFirstFromManyThreadsAtOnce) {
  auto const r = run(BOTH_STUBS, "first-in-threads");
  ASSERT_EQ(r.status, 0) << r.output;
  std::regex const head{"[0-9]+ T[0-3] \\[\x1b\\[34mInfo\x1b\\[0m\\] "};
  auto const heads =
      std::distance(std::sregex_iterator(r.output.begin(), r.output.end(), head), std::sregex_iterator());
  EXPECT_EQ(heads, 8) << "a message of each thread in each flavour:\n" << r.output;
}

// Half the children log once, half fail to run a program; every one ends in exit. The last
// program holds the console doubles of both flavours, which share the names of the globals
// that do not differ between flavours. The leak check that AddressSanitizer runs when a
// forked child exits tries to stop the parent's threads, which the child does not have.
TEST(DoublesAsProcesses, ForkedChildrenEndWhileThreadsLog) {
  for (char const* probe : {STUB_19_03_PROBE, STUB_20_11_PROBE, MOCK_PROBE, BOTH_STUBS}) {
    auto const r = run(probe, "fork 20", "ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0:detect_odr_violation=0\"");
    EXPECT_EQ(r.status, 0) << probe << r.output;
    EXPECT_TRUE(std::regex_search(r.output, std::regex{"failed 0 logged [1-9]"})) << probe << r.output;
  }
}

}  // namespace
