// Logging as whole processes see it: each case runs the probe application in a scenario and
// reads what it printed and wrote.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "orva_test/shell_word.h"
#include "temp_dir.h"

namespace {

using ara::log::test::Temp_dir;
using orva_test::shell_word;

struct Run {
  int status;
  std::string out;
  std::string err;
};

std::string read_text(std::string const& path) {
  std::ifstream in{path};
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Run run_probe(Temp_dir const& dir, std::string const& args, std::string const& env = "") {
  std::string const command = "cd " + shell_word(dir.path()) +
                              " && env TALV_ORVA_DLT_APP_CONFIG_FILE=" + shell_word(dir.file("none.json")) + " " + env +
                              " " + ORVA_TEST_EMULATOR + " " + shell_word(LOG_PROBE) + " " + args + " >" +
                              shell_word(dir.file("out")) + " 2>" + shell_word(dir.file("err"));
  int const status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_text(dir.file("out")),
          read_text(dir.file("err"))};
}

std::size_t count(std::string const& text, std::string const& what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(LoggingProcess, StartsOnTheConsoleWhenNothingIsConfigured) {
  Temp_dir dir;
  auto const run = run_probe(dir, "fallback");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" XXXX LTIN "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("error   [Logging framework not initialized. Please provide dlt application manifest file "
                         "ara_DLT_am.json!\nLogs are forwarded to console using default values for app parameters !]"),
            std::string::npos)
      << run.out;
  EXPECT_TRUE(std::regex_search(run.out, std::regex{" 001 XXXX CTX  [0-9]+ info    \\[hello\\] \n"})) << run.out;
}

TEST(LoggingProcess, RenamesTheReservedContextId) {
  Temp_dir dir;
  auto const run = run_probe(dir, "reserved");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("warn    [Tried to register an internally reserved context ID [LTIN]. Requested ID is "
                         "changed to [XXXX]. Correct this in your code!]"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(" XXXX XXXX "), std::string::npos) << run.out;
}

TEST(LoggingProcess, AFailedStartLeavesNoSinkBehind) {
  Temp_dir dir;
  auto const run = run_probe(dir, "failed-start " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "logging: [APP1] unable to log to file. Invalid directory path. \n");
  EXPECT_EQ(count(run.out, "[once]"), 1U) << run.out;
  EXPECT_EQ(count(run.out, "Logging framework not initialized. Please provide"), 1U) << run.out;
}

TEST(LoggingProcess, ExitsWithoutWordsOfAContextThatNothingLoggedOn) {
  Temp_dir dir;
  auto const run = run_probe(dir, "start-only " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "logging: [APP1] unable to log to file. Invalid directory path. \n");
  EXPECT_EQ(run.out, "");
}

TEST(LoggingProcess, WritesEveryArgumentTypeThatAnotherReaderDecodes) {
  Temp_dir dir;
  auto const run = run_probe(dir, "types " + shell_word(dir.path()));
  ASSERT_EQ(run.status, 0) << run.err;
  std::string const converted = dir.file("converted");
  ASSERT_EQ(std::system((shell_word(DLT_CONVERT) + " -a " + shell_word(dir.file("APP1.dlt")) + " >" +
                         shell_word(converted) + " 2>&1")
                            .c_str()),
            0);
  std::string const text = read_text(converted);
  EXPECT_NE(text.find("ECU1 APP1 TYPE log info V 20 [1 8 16 32 64 -8 -16 -32 -64 1.5 2.25 text view de'ad 0xab 0xabcd "
                      "0x00001234 0x0000000000000042 0b0000 0101 0b0000 0000 0000 0110]"),
            std::string::npos)
      << text;
#if ORVA_TEST_FLAVOUR == 2011
  EXPECT_NE(text.find("ECU1 APP1 TYPE log warn V 4 [7 1 named de'ad]"), std::string::npos) << text;
#endif
}

TEST(LoggingProcess, KeepsEveryMessageWholeWithEightThreads) {
  Temp_dir dir;
  constexpr int kMessages = 500;
  auto const run = run_probe(dir, "threads " + shell_word(dir.path()) + " " + std::to_string(kMessages));
  ASSERT_EQ(run.status, 0) << run.err;
  std::map<int, int> next;
  std::istringstream lines{run.out};
  std::regex const line{"[0-9.]+ +[0-9]{3} APP1 THRD [0-9]+ info    \\[thread ([0-9]) message ([0-9]+)\\] "};
  int seen = 0;
  for (std::string text; std::getline(lines, text);) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(text, match, line)) << text;
    int const thread = std::stoi(match[1]);
    EXPECT_EQ(std::stoi(match[2]), next[thread]++) << text;
    ++seen;
  }
  EXPECT_EQ(seen, 8 * kMessages);

  std::vector<std::vector<std::uint8_t>> records;
  ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
  ASSERT_EQ(records.size(), 8U * kMessages);
  for (std::size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i][1], static_cast<std::uint8_t>(i)) << "counters follow the file order";
  }
}

TEST(LoggingProcess, SurvivesLoggingDuringExitAndKeepsWhatCameBefore) {
  Temp_dir dir;
  for (int round = 0; round < 5; ++round) {
    auto const run = run_probe(dir, "exit " + shell_word(dir.path()));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<std::vector<std::uint8_t>> records;
    ASSERT_TRUE(ara::log::test::read_records(dir.file("APP1.dlt"), records));
    std::size_t before_exit = 0;
    for (auto const& r : records) {
      std::string const text(r.begin(), r.end());
      if (text.find("before exit") != std::string::npos) ++before_exit;
    }
    EXPECT_EQ(before_exit, 1000U);
  }
}

// The thread keeps starting logging, and with it reading the configuration, while main
// returns and the process tears down its static objects.
TEST(LoggingProcess, SurvivesAThreadThatStartsLoggingDuringExit) {
  Temp_dir dir;
  for (int round = 0; round < 20; ++round) {
    auto const run = run_probe(dir, "init-at-exit");
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(run.err, "") << "a sanitizer's report may come after the exit status";
  }
}

TEST(LoggingProcess, HandsEachMessageToTheRelayAsOneDatagram) {
  int const fd = ::socket(AF_INET, SOCK_DGRAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
  Temp_dir dir;
  auto const run = run_probe(dir, "relay", "MURNEL_UDP_ADDRESS=127.0.0.1:" + std::to_string(ntohs(address.sin_port)));
  ASSERT_EQ(run.status, 0) << run.err;
  pollfd ready{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&ready, 1, 10000), 1) << "the datagram was sent before the probe ended";
  std::uint8_t bytes[512];
  auto const n = ::recv(fd, bytes, sizeof bytes, 0);
  ::close(fd);
  ASSERT_EQ(n, 34);
  EXPECT_EQ(bytes[0], 0x3D);
  EXPECT_EQ(bytes[1], 0x00);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], 34);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 18, 7), std::string("APP1CTX"));
}

}  // namespace
