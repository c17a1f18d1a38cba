/*
 * Tests the switching of function group states, the bookkeeping of application processes, the
 * logger and the JSON reader. The fixture ties one application to the state "On", so whether a
 * transition is done depends on that application's process state. No process is started: wait
 * statuses are passed in directly, and a stub records the signals meant for process groups. The
 * logger test changes the global logger and an environment variable and clears both at its end.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <future>

#include "ara/exec/em_errors.h"
#include "ara/exec/em_logger.h"
#include "ara/exec/function_group.h"
#include "ara/exec/io/io_wrapper.h"
#include "ara/exec/json_file_parser.h"
#include "em_test_support.h"

namespace ara::exec {
namespace {

using ::testing::HasSubstr;

class Machine : public ::testing::Test {
 protected:
  void SetUp() override {
    for (char const* name : {"Off", "On"})
      group.add_state(std::make_unique<FunctionGroupState>(name, nullptr));
    // Registered with "On" alone, so the application is wanted in that state and not in "Off".
    group.find_state("On")->add_application(&app);
  }
  FunctionGroup group{"MachineFG"};
  Application_instance app{"app"};
};

TEST_F(Machine, SwitchesStatesByName) {
  EXPECT_EQ(group.find_state("On")->get_function_group(), &group);
  // A group has no current state until one is set, and asking for it is an error, not a null
  // result.
  EXPECT_THROW(group.get_current_state(), Execution_manager_config_error);
  group.set_current_state("Off");
  EXPECT_TRUE(group.check_state_transition_done());  // app idle and not wanted
  group.set_current_state("On");
  EXPECT_EQ(group.get_current_state()->meta_model_identifier(), "On");
  EXPECT_TRUE(group.should_run_now(&app));
  EXPECT_FALSE(group.check_state_transition_done());  // wanted but idle
  app.set_state(Process_state::kRunning);
  EXPECT_TRUE(group.check_state_transition_done());
  try {
    group.set_current_state("Flying");
    ADD_FAILURE();
  } catch (Execution_manager_config_error const& e) {
    EXPECT_STREQ(e.what(),
                 "FunctionGroup::set_current_state() failed, fg=MachineFG, requested state \"Flying\" not found");
  }
  // A refused switch leaves the current state as it was.
  EXPECT_EQ(group.get_current_state()->meta_model_identifier(), "On");

  // States point back to their group, so a move has to redirect them to the new object.
  FunctionGroup moved{std::move(group)};
  EXPECT_EQ(moved.find_state("On")->get_function_group(), &moved);
}

TEST(FunctionGroup, EntersEveryStateOfTheNameAndStampsTheOneLeft) {
  FunctionGroup group{"FG"};
  for (char const* name : {"Off", "On", "On"})
    group.add_state(std::make_unique<FunctionGroupState>(name, nullptr));
  // Refers to the state object that the group owns, so it stays valid while the group switches.
  FunctionGroupState& off = *group.states()[0];
  group.set_current_state("Off");
  // Values that leaving the state must change; otherwise the checks below would pass without any
  // work being done.
  off.m_warning_bits = 4;
  off.m_timestamp_ms = -1;
  group.set_current_state("On");
  EXPECT_EQ(group.get_current_state(), group.states()[2].get());  // the last of the name
  EXPECT_GE(off.m_timestamp_ms, 0);                               // the state left is stamped
  EXPECT_EQ(off.m_warning_bits, 0U);
}

TEST_F(Machine, ReadsWaitStatuses) {
  struct Case {
    int status;
    bool warned;
  };
  // A wait status holds the ending signal in its low seven bits and the exit code in the byte
  // above. So 1 << 8 is an exit with code 1 and warns, while an end by SIGTERM counts as normal
  // and one by SIGKILL does not.
  Case const cases[] = {{0, false}, {1 << 8, true}, {SIGTERM, false}, {SIGKILL, true}};
  for (Case const& c : cases) {
    Application_instance instance{"p"};
    instance.handle_process_status("7", c.status);
    EXPECT_EQ((instance.m_warning_bits & kAbnormalEndWarning) != 0, c.warned) << c.status;
  }
  Application_instance stopped{"p"};
  // The low byte 0x7f marks a process that was stopped and has not ended, so the status is
  // refused.
  EXPECT_THROW(stopped.handle_process_status("7", 0x137f), Execution_manager_internal_error);
  // Tells whether the bit was newly set: true the first time, false when it was already there.
  EXPECT_TRUE(stopped.set_warning_bit(4));
  EXPECT_FALSE(stopped.set_warning_bit(4));
}

TEST_F(Machine, CountsStartAttemptsOfCommandsThatEnd) {
  class Group_signals : public io::Io_wrapper {
   public:
    int do_killpg(int, int signal) override {
      signals.push_back(signal);
      return 0;  // the group still lives
    }
    std::vector<int> signals;
  } io;
  // The stub is only borrowed, so it has to live through the calls below.
  app.m_io = &io;
  app.m_command = {"/bin/true"};
  app.m_start_attempts_limit = 1;
  app.set_state(Process_state::kStarting);
  app.set_command_pid(42);
  // The pid 41 is not the command's 42: the call reports false and the recorded pid stays.
  EXPECT_FALSE(app.handle_command_terminated(41, 0));
  EXPECT_EQ(app.m_command_pid, 42);
  EXPECT_TRUE(app.handle_command_terminated(42, 0));
  EXPECT_EQ(app.m_start_attempts, 1);
  EXPECT_EQ(app.m_process_state, Process_state::kTerminated);
  // Signal 0 only asks whether the group exists. The stub answers that it does, so SIGKILL
  // follows.
  EXPECT_EQ(io.signals, (std::vector<int>{0, SIGKILL}));
  app.set_state(Process_state::kStarting);
  app.set_command_pid(43);
  EXPECT_TRUE(app.handle_command_terminated(43, 0));
  EXPECT_EQ(app.m_start_attempts, 1);  // at the limit: terminated without counting
}

TEST(Em_logger, WritesColouredLinesWhenAsked) {
  ::setenv("TALV_ORVA_EM_LOG_TO_STDOUT", "1", 1);
  g_logger = std::make_unique<em_log::EM_Logger>(ara::log::LogLevel::kInfo, false);
  testing::internal::CaptureStdout();
  em_logger()->log_message(ara::log::LogLevel::kInfo, "/src/fg/function_group.cpp", 174, "hello");
  // Debug is more verbose than the logger's info level, so this line must be missing from the
  // output below.
  em_logger()->log_message(ara::log::LogLevel::kDebug, "x.cpp", 1, "too verbose");
  // The path is cut to its file name, and the escape sequences set the colours and then reset
  // them.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\x1b[1;36mfunction_group.cpp/174\x1b[0;35m [Info]\x1b[0m hello\n");
  g_logger.reset();
  // A logger that is not installed writes nothing, even when called directly.
  em_log::EM_Logger const uninstalled{ara::log::LogLevel::kInfo, false};
  testing::internal::CaptureStdout();
  uninstalled.log_message(ara::log::LogLevel::kInfo, "x.cpp", 1, "nobody installed me");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  ::unsetenv("TALV_ORVA_EM_LOG_TO_STDOUT");
  EXPECT_EQ(em_log::to_log_level("WARNING"), ara::log::LogLevel::kWarn);
  // Level names are matched with their case.
  EXPECT_THROW(em_log::to_log_level("warning"), std::out_of_range);
}

TEST(Json_file_parser, ReadsOneDocument) {
  em_test::Temp_dir dir;
  std::string const path = dir.path() + "/groups.json";
  // The temporary stream is destroyed at the end of the statement, which writes and closes the
  // file before it is parsed.
  std::ofstream{path} << R"({"a": 1})";
  EXPECT_EQ(Json_file_parser{path}.parse_file().at("a"), 1);
  // Column 12 is the "a" of "trailing": the parser follows "tr" as the start of "true" and stops
  // there.
  std::ofstream{path} << R"({"a": 1} trailing)";
  EXPECT_THAT([&] { Json_file_parser{path}.parse_file(); },
              testing::ThrowsMessage<std::runtime_error>(
                  "Failed to parse JSON file '" + path +
                  "': [json.exception.parse_error.101] parse error at line 1, column 12: syntax error while parsing "
                  "value - invalid literal; last read: '1} tra'; expected end of input"));
  // One level more than the limit of 1024. The brackets balance, so depth is the only reason to
  // refuse the text.
  std::ofstream{path} << std::string(1025, '[') << std::string(1025, ']');
  EXPECT_THAT([&] { Json_file_parser{path}.parse_file(); },
              testing::ThrowsMessage<std::runtime_error>("Failed to parse JSON file '" + path +
                                                         "': nesting deeper than 1024 levels"));
  EXPECT_THAT([&] { Json_file_parser{dir.path() + "/none"}.parse_file(); },
              testing::ThrowsMessage<std::runtime_error>("Failed to open JSON file '" + dir.path() + "/none'."));
}

TEST(Json_file_parser, RefusesWhatIsNoRegularFileWithoutWaitingOnIt) {
  em_test::Temp_dir dir;
  std::string const fifo = dir.path() + "/fifo.json";
  // Opening a FIFO for reading normally blocks until a writer comes, which is the wait this test
  // guards against.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(fifo.c_str(), (dir.path() + "/link.json").c_str()), 0);
  for (std::string const& path : {fifo, dir.path() + "/link.json", dir.path()}) {
    // Parses on another thread, so that a blocked open shows as a time-out and does not hang the
    // test.
    auto parsed = std::async(std::launch::async, [&path] {
      try {
        Json_file_parser{path}.parse_file();
        return std::string{"parsed"};
      } catch (std::runtime_error const& e) {
        return std::string{e.what()};
      }
    });
    // After a time-out the blocked open still has to be released, because get() below would
    // otherwise wait for ever.
    if (parsed.wait_for(std::chrono::seconds{2}) != std::future_status::ready) {
      ADD_FAILURE() << "waits on " << path;
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));  // lets the waiting open go on
    }
    EXPECT_EQ(parsed.get(), "Failed to open JSON file '" + path + "'.");
  }
}

}  // namespace
}  // namespace ara::exec
