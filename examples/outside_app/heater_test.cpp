// The heater's unit test, with the doubles in place of logging, the execution manager and
// the configuration loader: linking the doubles is all it takes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/exec/exec_error_domain.h"
#include "ara/exec/execution_client_interface_mock.h"
#include "ara/log/logging.h"
#include "heater.h"
#include "mock/dlt.h"
#include "tovo/kiv/configuration/config_loader_error_domain.h"
#include "tovo/kiv/configuration/mock/config_loader_mock.h"
#include "tovo/kiv/configuration/stub/config_stream_stub.h"

namespace {

namespace config = tovo::kiv::configuration;
using ara::exec::ExecutionState;
using ara::log::LogLevel;
using testing::Return;
using Text = tovo::core::BasicString<char>;
using Reported = tovo::core::Result<void, tovo::core::Error_code>;

class Heater : public testing::Test {
 protected:
  // dlt outlives the fixture that refers to it, so its expectations would not be checked at the
  // end of a test unless this is done here.
  ~Heater() override { testing::Mock::VerifyAndClearExpectations(&dlt); }

  /// A loader whose configuration is `found`, as the code under test gets it.
  std::unique_ptr<config::Config_loader> loader_giving(config::mock::Found const& found) {
    auto loader = config::make_config_loader("heater");
    // The loader comes as the plain interface, so the provider is needed to reach the mock in it.
    // WillOnce makes a second read fail the test.
    EXPECT_CALL(config::mock::Config_loader_mock_provider::as_mock(loader), get_configuration())
        .WillOnce(Return(found));
    return loader;
  }

  mock::Dlt& dlt = mock::Dlt::Instance();
  ara::log::Logger& log = ara::log::CreateLogger("TEST", "heater test");
};

TEST_F(Heater, ReadsItsSettingsFromTheConfiguration) {
  // The temporary stub turns into a Found for the call, and Return keeps its own copy for later.
  auto const loader = loader_giving(config::stub::Config_stream_stub{R"({"target_celsius": 21, "cycles": 3})"});
  auto const settings = heater::read_settings(*loader, log);
  ASSERT_TRUE(settings.has_value());
  EXPECT_EQ(settings->target_celsius, 21);
  EXPECT_EQ(settings->cycles, 3);
}

TEST_F(Heater, SaysWhyItHasNoSettings) {
  auto const not_found =
      config::mock::Found{config::MakeErrorCode(config::Config_loader_errc::configuration_not_found, 0)};
  // The messages are the streamed parts joined by a blank. The last two cases share one text: a
  // missing key and unreadable JSON are not told apart.
  std::pair<config::mock::Found, char const*> const cases[] = {
      {not_found, "no configuration: Configuration not found"},
      {config::stub::Config_stream_stub{R"({"target_celsius": 21})"}, "configuration lacks target_celsius or cycles"},
      {config::stub::Config_stream_stub{"not json"}, "configuration lacks target_celsius or cycles"},
  };
  for (auto const& [found, why] : cases) {
    EXPECT_CALL(dlt, newMessage(Text{why}, LogLevel::kError));
    EXPECT_FALSE(heater::read_settings(*loader_giving(found), log).has_value()) << why;
    // Each case is closed here, so that a message expected by one cannot be supplied by the next.
    testing::Mock::VerifyAndClearExpectations(&dlt);
  }
}

TEST_F(Heater, ReportsRunningRegulatesAndReportsTerminating) {
  testing::StrictMock<ara::exec::Execution_client_interface_mock> execution_manager;
  // Orders the calls across both mocks, so a cabin line before kRunning or after kTerminating
  // fails the test.
  testing::InSequence in_order;
  EXPECT_CALL(execution_manager, ReportExecutionState(ExecutionState::kRunning)).WillOnce(Return(Reported{}));
  EXPECT_CALL(dlt, newMessage(Text{"cabin at 17 target 18"}, LogLevel::kInfo));
  // Three cycles from 16: up to 17, up to 18, then no change, hence 18 twice.
  EXPECT_CALL(dlt, newMessage(Text{"cabin at 18 target 18"}, LogLevel::kInfo)).Times(2);
  EXPECT_CALL(execution_manager, ReportExecutionState(ExecutionState::kTerminating)).WillOnce(Return(Reported{}));

  ara::exec::ExecutionClient const execution;  // the double's: it reaches the mock
  EXPECT_TRUE(heater::run(execution, {18, 3}, 16, log));
}

TEST_F(Heater, StopsWhenTheExecutionManagerRefusesTheReport) {
  // Strict, so a kTerminating report after the refused kRunning would fail the test; a cabin line
  // would too, as it matches no expectation on newMessage.
  testing::StrictMock<ara::exec::Execution_client_interface_mock> execution_manager;
  EXPECT_CALL(execution_manager, ReportExecutionState(ExecutionState::kRunning))
      .WillOnce(Return(Reported{ara::exec::MakeErrorCode(ara::exec::ExecErrc::kCommunicationError, 0)}));
  EXPECT_CALL(dlt, newMessage(Text{"could not report running: Socket communication error!"}, LogLevel::kError));

  ara::exec::ExecutionClient const execution;
  EXPECT_FALSE(heater::run(execution, {18, 3}, 16, log));
}

}  // namespace
