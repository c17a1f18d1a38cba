/*
 * Checks that the doubles for the configuration loader behave as an application's tests need. The
 * factory's loader is turned into its mock by the provider, is given its answers there, and is
 * then called through the ordinary loader pointer. The stream tests use no loader: they follow one
 * stream through its reads, which move the position for whoever asks for it next.
 */
#include <memory>
#include <sstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tovo/kiv/configuration/mock/config_loader_mock.h"
#include "tovo/kiv/configuration/stub/config_stream_stub.h"

namespace cfg = tovo::kiv::configuration;
using cfg::mock::Config_loader_mock_provider;
using testing::Return;
using testing::ReturnRef;

namespace {
// Copies straight from the stream buffer, so the position moves to the end but the flags of `in`
// stay as they were.
std::string rest_of(std::istream& in) {
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}
}  // namespace

TEST(ConfigLoaderMock, TheFactoryHandsOutAMockEvenForAnEmptyName) {
  auto loader = cfg::make_config_loader("");
  ASSERT_NE(loader, nullptr);
  cfg::stub::Config_stream_stub const text{"{}"};
  // The two answers are used up in order, first the text and then the error; a third call would
  // fail the test.
  EXPECT_CALL(Config_loader_mock_provider::as_mock(loader), get_configuration())
      .WillOnce(Return(cfg::mock::Found{text}))
      .WillOnce(Return(cfg::mock::Found::FromError(cfg::Config_loader_errc::configuration_not_found)));
  EXPECT_EQ(rest_of(loader->get_configuration().Value().get_stream()), "{}");
  EXPECT_EQ(std::string{loader->get_configuration().Error().Message().data()}, "Configuration not found");
}

TEST(ConfigLoaderMock, TheServiceFactoryLeavesTheArgumentsAlone) {
  std::string program = "prog";
  char* argv[] = {program.data(), nullptr};
  int argc = 1;
  auto loader = cfg::make_config_loader("svc", argc, argv);
  EXPECT_EQ(argc, 1);
  EXPECT_EQ(argv[0], program.data());

  std::vector<cfg::Config_stream> const list{cfg::stub::Config_stream_stub{"a"}};
  auto& mock = Config_loader_mock_provider::as_mock(loader);
  EXPECT_CALL(mock, get_configuration_list()).WillRepeatedly(ReturnRef(list));
  EXPECT_EQ(&loader->get_configuration_list(), &list);
  EXPECT_EQ(&loader->get_configuration_list(), &list);
}

TEST(ConfigStreamStub, HandsOutItsStreamWithoutRewinding) {
  cfg::stub::Config_stream_stub const text{"abc"};
  EXPECT_EQ(text.get_metadata().directory, "");
  EXPECT_EQ(text.get_metadata().extension, "");
  EXPECT_EQ(text.get_metadata().base_name, "");
  EXPECT_EQ(rest_of(text.get_stream()), "abc");
  auto& again = text.get_stream();
  // This read is the one that meets the end and sets the flag, as rest_of went round the stream's
  // own state.
  EXPECT_EQ(again.get(), std::char_traits<char>::eof());
  EXPECT_TRUE(again.eof());

  cfg::Config_stream const bare{cfg::Config_metadata{"/d", "json", "b"}};
  EXPECT_EQ(bare.get_metadata().base_name, "b");
  EXPECT_TRUE(bare.get_stream().fail());
  // Clearing a standard stream that has no buffer sets badbit again, so the second check tells a
  // missing buffer from a leftover flag.
  bare.get_stream().clear();
  EXPECT_TRUE(bare.get_stream().fail());
}

TEST(ConfigStreamStub, TakesOverACallersStreamWithTheLoadersMetadata) {
  auto text = std::make_shared<std::istringstream>("{\"a\": 1}");
  cfg::Config_stream const stream{text};
  EXPECT_EQ(&stream.get_stream(), text.get());
  EXPECT_EQ(stream.get_metadata().directory, "");
  EXPECT_EQ(stream.get_metadata().extension, ":stream:");
  EXPECT_EQ(stream.get_metadata().base_name, "json");
  EXPECT_EQ(rest_of(stream.get_stream()), "{\"a\": 1}");
}
