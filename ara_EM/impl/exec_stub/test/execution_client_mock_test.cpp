#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ara/exec/exec_error_domain.h"
#include "ara/exec/execution_client_interface_mock.h"
#include "tovo/core/error_code.h"

namespace ara::exec {
namespace {

using ::testing::Return;

#if ORVA_TEST_FLAVOUR == 2011
using Report = tovo::core::Result<void, tovo::core::Error_code>;
bool succeeded(Report const& r) { return r.HasValue(); }
#else
using Report = ExecutionReturnType;
bool succeeded(Report r) { return r == ExecutionReturnType::kSuccess; }
#endif

#if ORVA_TEST_FLAVOUR == 2011
/// A stand-in error: any domain will do, the client passes the code through.
class Test_domain final : public tovo::core::ErrorDomain {
 public:
  constexpr Test_domain() : ErrorDomain{42} {}
  char const* Name() const noexcept override { return "Test"; }
  char const* Message(CodeType) const noexcept override { return "test"; }
  [[noreturn]] void ThrowAsException(tovo::core::Error_code const&) const noexcept(false) override { throw 1; }
};
#endif

TEST(ExecutionClientMock, SucceedsWithoutAMock) {
  ExecutionClient client;
  EXPECT_TRUE(succeeded(client.ReportExecutionState(ExecutionState::kRunning)));
  EXPECT_TRUE(succeeded(client.ReportExecutionState(ExecutionState::kTerminating)));
}

TEST(ExecutionClientMock, PassesTheMocksAnswerBack) {
  Execution_client_interface_mock mock;
  ExecutionClient client;
#if ORVA_TEST_FLAVOUR == 2011
  static Test_domain const domain;
  EXPECT_CALL(mock, ReportExecutionState(ExecutionState::kTerminating))
      .WillOnce(Return(Report::FromError(tovo::core::Error_code{7, domain})));
  Report const report = client.ReportExecutionState(ExecutionState::kTerminating);
  ASSERT_FALSE(report.HasValue());
  EXPECT_EQ(report.Error().Value(), 7);
  EXPECT_EQ(report.Error().Domain(), domain);
#else
  EXPECT_CALL(mock, ReportExecutionState(ExecutionState::kTerminating))
      .WillOnce(Return(ExecutionReturnType::kGeneralError));
  EXPECT_EQ(client.ReportExecutionState(ExecutionState::kTerminating), ExecutionReturnType::kGeneralError);
#endif
}

#if ORVA_TEST_FLAVOUR == 2011
TEST(ExecutionClientMock, ScriptsTheErrorsOfTheRealClient) {
  Execution_client_interface_mock mock;
  ExecutionClient client;
  EXPECT_CALL(mock, ReportExecutionState(ExecutionState::kRunning))
      .WillOnce(Return(Report::FromError(MakeErrorCode(ExecErrc::kCommunicationError, 0))));
  Report const report = client.ReportExecutionState(ExecutionState::kRunning);
  ASSERT_FALSE(report.HasValue());
  EXPECT_STREQ(report.Error().Domain().Name(), "Exec");
  EXPECT_STREQ(report.Error().Message().data(), "Socket communication error!");
}
#endif

TEST(ExecutionClientMock, OnlyTheLastMockSeesCallsAndAnyDestructionEndsThem) {
  ExecutionClient client;
  auto first = std::make_unique<testing::StrictMock<Execution_client_interface_mock>>();
  testing::StrictMock<Execution_client_interface_mock> second;
  EXPECT_CALL(second, ReportExecutionState(ExecutionState::kRunning)).Times(1);
  EXPECT_TRUE(succeeded(client.ReportExecutionState(ExecutionState::kRunning)));
  first.reset();
  EXPECT_EQ(active_mock, nullptr);
  EXPECT_TRUE(succeeded(client.ReportExecutionState(ExecutionState::kRunning)));  // nobody receives it
}

TEST(ExecutionClientMock, ReachesAnOverrideThroughTheVirtualCall) {
  struct Counting : Execution_client_interface_mock {
#if ORVA_TEST_FLAVOUR == 2011
    Report ReportExecutionState(ExecutionState) const override {
      ++calls;
      return {};
    }
    mutable int calls = 0;
#else
    Report ReportExecutionState(ExecutionState) override {
      ++calls;
      return ExecutionReturnType::kSuccess;
    }
    int calls = 0;
#endif
  } counting;
  ExecutionClient client;
  static_cast<void>(client.ReportExecutionState(ExecutionState::kRunning));
  EXPECT_EQ(counting.calls, 1);
}

}  // namespace
}  // namespace ara::exec
