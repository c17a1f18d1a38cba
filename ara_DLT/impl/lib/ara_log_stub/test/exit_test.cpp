// The doubles at process exit: logging from static destructors and exit handlers touches
// nothing destroyed, and the mock still reports the expectations left unmet.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace {

struct Run {
  int status;
  std::string output;
};

Run run(std::string const& program) {
  Run result{-1, {}};
  std::FILE* pipe = ::popen((std::string{ORVA_TEST_EMULATOR} + " " + program + " 2>&1").c_str(), "r");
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

}  // namespace
