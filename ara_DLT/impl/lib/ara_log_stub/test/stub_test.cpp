#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

#include "ara/log/logging.h"

namespace {

using ara::log::LogLevel;
using ara::log::LogMode;

/// What the console-printing library prints while `body` runs.
std::string printed(std::function<void()> const& body) {
  ::testing::internal::CaptureStdout();
  body();
  return ::testing::internal::GetCapturedStdout();
}

class Test_domain final : public tovo::core::ErrorDomain {
 public:
  constexpr Test_domain() : ErrorDomain{0x1234} {}
  char const* Name() const noexcept override { return "Core"; }
  char const* Message(CodeType) const noexcept override { return ""; }
  [[noreturn]] void ThrowAsException(tovo::core::Error_code const&) const noexcept(false) override { throw 0; }
};
Test_domain const test_domain;

TEST(ConsoleStub, PrintsTheHeadAndEachArgumentAfterOneBlank) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const line = printed([&] {
    logger.LogInfo() << std::uint8_t{65} << std::uint16_t{65} << ara::log::LogHex32{255} << std::int32_t{-3} << "text"
                     << static_cast<char const*>(nullptr) << true;
  });
  std::regex const layout{"[0-9]+ T[0-9]+ \\[\x1b\\[34mInfo\x1b\\[0m\\]  A 65 255 -3 text  1\n"};
  EXPECT_TRUE(std::regex_match(line, layout)) << line;
}

TEST(ConsoleStub, StreamsLevelsAndErrorCodesAsText) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const line = printed([&] {
    auto stream = logger.LogWarn();
    stream << LogLevel::kInfo << static_cast<LogLevel>(9) << tovo::core::Error_code{22, test_domain};
  });
  EXPECT_NE(line.find("]  Info \x09 Core : 22\n"), std::string::npos) << line;
}

TEST(ConsoleStub, PrintsTheInitialisationBanner) {
  std::string const out = printed(
      [] { ara::log::InitLogging("APP1", "demo", LogLevel::kWarn, LogMode::kFile | LogMode::kConsole, "/tmp"); });
  EXPECT_EQ(out,
            "\x1b[34mApp logging framework\x1b[0m with appId: \x1b[34mAPP1\x1b[0m, appDescription: \x1b[34mdemo\x1b[0m,"
            " appDefLogLevel: \x1b[34mWarn\x1b[0m, LogMode: , directoryPath: \x1b[34m/tmp\x1b[0minitialized\n");
  EXPECT_TRUE(ara::log::IsLogEnabled(LogLevel::kOff));
}

TEST(ConsoleStub, EndsTheLineOfAMovedFromStreamToo) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const out = printed([&] {
    auto first = logger.LogError();
    auto second = std::move(first);
    second << "moved";
  });
  EXPECT_EQ(out.substr(out.size() - 8), " moved\n\n") << out;
}

#if ORVA_TEST_FLAVOUR == 2011
TEST(ConsoleStub, AddsTheLocationOnlyBeforeTheFirstArgument) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::string const out = printed([&] {
    logger.LogInfo().WithLocation("a.cpp", 7) << "x";
    logger.LogInfo() << "y" << ara::core::Span<ara::core::Byte const>{};
    auto stream = logger.LogInfo();
    stream.LogData(std::int32_t{1});
    stream.WithLocation("b.cpp", 8);
    stream << "z";
    stream.WithLocation("c.cpp", 9);
  });
  EXPECT_NE(out.find("]  a.cpp : 7 x\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]  y\n"), std::string::npos) << out;
  EXPECT_NE(out.find("]  1 b.cpp : 8 z\n"), std::string::npos) << out;
}

TEST(ConsoleStub, PrintsNamedArguments) {
  auto& logger = ara::log::CreateLogger("CTX", "ctx");
  std::byte const bytes[] = {std::byte{0x01}, std::byte{0xab}};
  std::string const out = printed([&] {
    auto stream = logger.LogInfo();
    stream.LogArgument(std::int32_t{42}, "speed", "km/h");
    stream.LogArgument(true, "on", "unit");
    stream.LogArgument(ara::core::StringView{"abcdef", 3}, nullptr, nullptr);
    stream.LogArgument(ara::core::Span<ara::core::Byte const>{bytes, 2}, "raw", nullptr);
    stream.LogArgument(ara::core::Span<ara::core::Byte const>{}, "none", nullptr);
  });
  EXPECT_NE(out.find("]  speed: 42 km/h on: 1 abc raw: \"01'ab\"  none: \" \n"), std::string::npos) << out;
}
#endif

}  // namespace
