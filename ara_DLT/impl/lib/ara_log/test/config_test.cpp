/*
 * Checks how configuration texts become ids, levels and modes, how a JSON file fills
 * Config_params, and how forced levels fill a Level_table. The ConfigFile fixture writes a JSON
 * text to a temporary folder, names it in the environment and passes in parameters that already
 * hold values, so a test can tell a kept value from a read or a default one. Cases that starve the
 * process of memory or might block run in a child process, which reports through its exit code.
 */
#include "ara/log/config.h"

#include <gtest/gtest.h>
#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): setenv is POSIX, not in <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "ara/log/json_file_parser.h"
#include "orva_test/address_space.h"
#include "temp_dir.h"

namespace ara::log {
namespace {

TEST(Validators, CutAndDefaultIdsTextsLevelsAndModes) {
  EXPECT_EQ(DltValidateId(""), "XXXX");
  EXPECT_EQ(DltValidateId("ABCDEFG"), "ABCD");
  // ECU ids are filled up to four characters with '0', so an empty one becomes "0000", whereas an
  // empty application or context id becomes "XXXX".
  EXPECT_EQ(DltValidateEcuId("AB"), "AB00");
  EXPECT_EQ(DltValidateEcuId("ABCDEFGH"), "ABCD");
  EXPECT_EQ(DltValidateEcuId(""), "0000");
  // The limit leaves one place unused: with 80, at most 79 characters stay.
  EXPECT_EQ(DltValidateString(std::string(100, 'd'), 80).size(), 79U);
  EXPECT_EQ(DltValidateString("", 80), "");
  EXPECT_EQ(DltValidateLogLevel(static_cast<LogLevel>(9)), LogLevel::kVerbose);
  // A mode is a set of bits: 6 is 2 and 4 together and stays as it is, while 0 has no bit set and
  // 8 lies outside the known ones, so both fall back to the console.
  EXPECT_EQ(DltValidateLogMode(static_cast<LogMode>(0)), LogMode::kConsole);
  EXPECT_EQ(DltValidateLogMode(static_cast<LogMode>(8)), LogMode::kConsole);
  EXPECT_EQ(DltValidateLogMode(static_cast<LogMode>(6)), static_cast<LogMode>(6));
  EXPECT_FALSE(DltValidateTraceType(static_cast<TraceType>(0)));
  EXPECT_TRUE(DltValidateTraceType(TraceType::kVfb));
  EXPECT_FALSE(DltValidateTraceType(static_cast<TraceType>(6)));
}

TEST(Validators, ReadLevelNamesExactly) {
  for (auto [text, level, known] : {std::tuple{"", LogLevel::kOff, true},
                                    {"FATAL", LogLevel::kFatal, true},
                                    {"DEBUG", LogLevel::kDebug, true},
                                    {"VERBOSE", LogLevel::kVerbose, true},
                                    {"debug", LogLevel::kWarn, false},
                                    {"INFO ", LogLevel::kWarn, false}}) {
    // Starts at a level that the unknown texts do not expect, which shows that kWarn is written
    // even when the answer is false.
    LogLevel found = LogLevel::kFatal;
    EXPECT_EQ(DltValidateLogLevelString(text, found), known) << text;
    EXPECT_EQ(found, level) << text;
  }
}

/// Points the configuration variable at a file of the test's own for its lifetime.
class ConfigFile : public ::testing::Test {
 protected:
  // Runs GetConfigParams() on `json` and returns the parameters as it left them; `ok`, if given,
  // receives its answer. The variable is unset again so that no later test reads this file.
  Config_params read(std::string const& json, bool* ok = nullptr) {
    ::setenv("TALV_ORVA_DLT_APP_CONFIG_FILE", dir.write("config.json", json).c_str(), 1);
    // The level and mode differ from the defaults kWarn and kConsole, so a fall-back to a default
    // is visible.
    Config_params params{"INIT", "from InitLogging", LogLevel::kDebug, LogMode::kFile, "/init"};
    bool const result = GetConfigParams(params);
    if (ok != nullptr) *ok = result;
    ::unsetenv("TALV_ORVA_DLT_APP_CONFIG_FILE");
    return params;
  }
  test::Temp_dir dir;
};

TEST_F(ConfigFile, ReadsEveryKey) {
  auto const params = read(R"({"Application": {"App_id": "APPLICATION", "App_description": "demo",
      "App_default_log_level": "INFO", "App_log_mode": ["FILE", "CONSOLE", "SPEAKER"], "App_file_path": "/tmp",
      "Context_id": "CONTEXT", "Context_description": "main", "Dlt_ecu_id": "E2", "Non_verbose_mode": true}})");
  EXPECT_EQ(params.application_id, "APPL");
  EXPECT_EQ(params.application_description, "demo");
  EXPECT_EQ(params.default_log_level, LogLevel::kInfo);
  // "FILE" gives 2 and "CONSOLE" 4, together 6; the unknown "SPEAKER" adds nothing and does not
  // spoil the others.
  EXPECT_EQ(static_cast<int>(params.log_mode), 6);
  EXPECT_EQ(params.file_directory, "/tmp");
  EXPECT_EQ(params.context_id, "CONT");
  EXPECT_EQ(params.context_description, "main");
  EXPECT_EQ(params.ecu_id, "E200");
  EXPECT_TRUE(params.non_verbose_mode);
}

TEST_F(ConfigFile, KeepsEarlierTextsButDefaultsLevelAndModeOfMissingKeys) {
  ::testing::internal::CaptureStdout();
  bool ok = false;
  auto const params = read("{}", &ok);
  std::string const out = ::testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(params.application_id, "INIT");
  EXPECT_EQ(params.file_directory, "/init");
  // Level and mode do not keep what was passed in: kDebug and kFile are replaced by defaults,
  // unlike the texts above.
  EXPECT_EQ(params.default_log_level, LogLevel::kWarn);
  EXPECT_EQ(params.log_mode, LogMode::kConsole);
  EXPECT_FALSE(params.non_verbose_mode);
  std::size_t lines = 0;
  // Each search starts one character behind the last hit, so every report is counted once.
  for (std::size_t at = out.find("logging: Required variable ("); at != std::string::npos;
       at = out.find("logging: Required variable (", at + 1)) {
    ++lines;
  }
  // ReadsEveryKey sets nine keys; with all of them absent only five reports appear, so not every
  // missing key is announced.
  EXPECT_EQ(lines, 5U) << out;
}

TEST_F(ConfigFile, TakesAnEmptyLevelAsOffAndLowerCaseAsWarn) {
  // A level that is present but empty switches logging off; it is not treated like a missing key,
  // which gives kWarn.
  EXPECT_EQ(read(R"({"Application": {"App_default_log_level": ""}})").default_log_level, LogLevel::kOff);
  EXPECT_EQ(read(R"({"Application": {"App_default_log_level": "debug"}})").default_log_level, LogLevel::kWarn);
}

TEST_F(ConfigFile, RejectsWhatIsNotJsonAndSurvivesAnyShape) {
  ::testing::internal::CaptureStdout();
  bool ok = true;
  read("{not json", &ok);
  EXPECT_FALSE(ok);
  EXPECT_NE(::testing::internal::GetCapturedStdout().find("logging: Invalid file format, file  "), std::string::npos);
  for (auto const* shape : {"[]", "42", R"({"Application": 7})", R"({"Application": {"App_log_mode": "FILE"}})",
                            R"({"Application": {"App_id": 5, "Non_verbose_mode": "yes"}})"}) {
    ::testing::internal::CaptureStdout();
    // The answer is deliberately left unchecked: valid JSON of the wrong shape only has to be
    // survived, without an exception or a crash.
    read(shape, &ok);
    ::testing::internal::GetCapturedStdout();
  }
}

// The JSON library's destructor takes memory as large as a container, and ends the process
// when there is none: a reader lets its document go without, when it goes and when the
// next parse replaces it, and a parse that runs out of memory fails alone.
TEST(ConfigDocument, GoesWithoutMemory) {
#if defined(ORVA_SANITIZER)
  GTEST_SKIP() << "the sanitizers' shadow memory takes the address space";
#endif
  if (!std::string{ORVA_TEST_EMULATOR}.empty()) GTEST_SKIP() << "the emulator maps memory of its own";
  test::Temp_dir dir;
  // Two million array elements make about 4 MB of text and a parsed array far larger than the 4
  // MiB left to the child, so copying or moving it element by element into new memory could not
  // succeed.
  std::string text = R"({"Application": {"App_id": "LARGE"}, "Padding": [0)";
  for (int i = 1; i < 2000000; ++i)
    text += ",0";
  text += "]}";
  std::string const large = dir.write("large.json", text);
  // A file of its own, because the child overwrites it with a small document while `replaced`
  // still holds the large one; the second ParseJson() then has to drop the large one under the
  // limit.
  std::string const changing = dir.write("changing.json", text);
  // The memory limit ends with the child. Its exit codes tell the failures apart: 3 for a limit
  // that could not be set, 4 for a failed second parse, 5 for a wrong error text, 6 for a failed
  // first parse or a wrong id.
  EXPECT_EXIT(
      {
        std::string id;
        auto going = std::make_unique<JsonFileParser>(large);
        JsonFileParser replaced{changing};
        bool const parsed = going->ParseJson() && replaced.ParseJson();
        dir.write("changing.json", R"({"Application": {"App_id": "SMALL"}})");
        {
          orva_test::Address_space_limit const limit{std::size_t{4} << 20U};
          if (!limit.set()) std::_Exit(3);
          going.reset();
          if (!replaced.ParseJson() || !replaced.GetParamValue("App_id", id, true)) std::_Exit(4);
        }
        // Too little memory for the document, at any point of its growth: the parse fails
        // part-way and says so.
        for (std::size_t extra = std::size_t{8} << 20U; extra <= std::size_t{40} << 20U;
             extra += std::size_t{4} << 20U) {
          // Nine rounds, from 8 to 40 MiB in steps of 4, let the memory run out at different
          // points of the parse.
          orva_test::Address_space_limit const limit{extra};
          if (!limit.set()) std::_Exit(3);
          JsonFileParser parser{large};
          // Success is accepted, since the larger limits may suffice; only a failed parse has its
          // message examined.
          if (parser.ParseJson()) continue;
          if (JsonFileParser::ErrorMsg().find("could not be parsed ... error: std::bad_alloc") == std::string::npos) {
            std::_Exit(5);
          }
        }
        std::_Exit(parsed && id == "SMALL" ? 0 : 6);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ConfigVariable, IgnoresAnEmptyValue) {
  ::setenv("TALV_ORVA_TEST_EMPTY", "", 1);
  // The value set beforehand shows that the output is left alone when the answer is false.
  std::string value = "kept";
  EXPECT_FALSE(GetEnvVariable("TALV_ORVA_TEST_EMPTY", value));
  EXPECT_EQ(value, "kept");
}

TEST(ForcedLevels, PrefersTheApplicationsEntriesAndSkipsUnknownTexts) {
  test::Temp_dir dir;
  auto const path = dir.write("forced.json", R"({"APP1": {"CTX1": "DEBUG"},
      "LIBRARY": {"CTX1": "ERROR", "CTX2": "verbose", "CTX3": ""}, "OTHR": {"CTX4": "FATAL"}})");
  // CTX2 is already in the table, so the unknown text "verbose" would show if it replaced the
  // level instead of being skipped.
  Level_table table{{"CTX2", LogLevel::kInfo}};
  EXPECT_TRUE(GetForcedLogLevelsFrom(path, "APP1", table));
  // CTX1 takes DEBUG from APP1 over ERROR from LIBRARY, the empty text of CTX3 means off, and CTX4
  // is absent because it belongs to another application.
  EXPECT_EQ(table, (Level_table{{"CTX1", LogLevel::kDebug}, {"CTX2", LogLevel::kInfo}, {"CTX3", LogLevel::kOff}}));
}

TEST(ForcedLevels, TakesNothingFromAFileOfTheWrongShape) {
  test::Temp_dir dir;
  // The first text holds a valid APP1 entry beside a faulty LIBRARY one; the table must still end
  // up empty, so a file is taken whole or not at all.
  for (auto const* text : {R"({"APP1": {"CTX1": "DEBUG"}, "LIBRARY": {"CTX2": 5}})", R"({"APP1": []})", "[1]"}) {
    Level_table table;
    EXPECT_FALSE(GetForcedLogLevelsFrom(dir.write("forced.json", text), "APP1", table)) << text;
    EXPECT_TRUE(table.empty()) << text;
  }
  Level_table table;
  EXPECT_FALSE(GetForcedLogLevelsFrom(dir.file("missing.json"), "APP1", table));
}

// A FIFO, or a directory, at the forced levels' path counts as a file that cannot be read;
// nothing waits for a writer of the FIFO (the alarm would end the child).
TEST(ForcedLevelsDeathTest, TakesAFifoOrADirectoryAsAFileThatCannotBeRead) {
  test::Temp_dir dir;
  ASSERT_EQ(::mkfifo(dir.file("fifo.json").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir(dir.file("dir.json").c_str(), 0700), 0);
  for (auto const* name : {"fifo.json", "dir.json"}) {
    std::string const path = dir.file(name);
    // The error text is compared inside the child, because what the child stores in memory never
    // reaches the parent. A child ended by the alarm has no exit code 0 and fails the test.
    EXPECT_EXIT(
        {
          ::alarm(10);
          Level_table table;
          bool const read = GetForcedLogLevelsFrom(path, "APP1", table);
          bool const said =
              JsonFileParser::ErrorMsg() == "logging: Invalid file location, file " + path + " could not be parsed ...";
          ::_exit(!read && said ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << name;
  }
}

}  // namespace
}  // namespace ara::log
