#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "tovo/kiv/configuration/config_parser.h"

using tovo::kiv::configuration::Config_parser;

namespace {
Config_parser parser_of(std::string const& text) {
  std::istringstream in{text};
  return Config_parser{in};
}
}  // namespace

TEST(ConfigParser, TypedValuesWithinTheirRange) {
  auto parser = parser_of(R"({"s":"x","i":-5,"u":4294967295,"big":4294967296,"f":1.5,"b":true,"a":[7]})");
  ASSERT_TRUE(parser.is_valid());
  EXPECT_EQ(parser.get_string_value("/s").value(), "x");
  EXPECT_FALSE(parser.get_string_value("/i").has_value());
  EXPECT_EQ(parser.get_int32_value("/i").value(), -5);
  EXPECT_FALSE(parser.get_uint32_value("/i").has_value());
  EXPECT_EQ(parser.get_uint32_value("/u").value(), 4294967295U);
  EXPECT_FALSE(parser.get_int32_value("/u").has_value());
  EXPECT_FALSE(parser.get_uint32_value("/big").has_value());
  EXPECT_EQ(parser.get_int64_value("/big").value(), 4294967296);
  EXPECT_EQ(parser.get_uint64_value("/big").value(), 4294967296U);
  EXPECT_FALSE(parser.get_uint64_value("/i").has_value());
  EXPECT_FALSE(parser.get_int32_value("/f").has_value());
  EXPECT_EQ(parser.get_float_value("/f").value(), 1.5F);
  EXPECT_EQ(parser.get_double_value("/i").value(), -5.0);
  EXPECT_EQ(parser.get_bool_value("/b").value(), true);
  EXPECT_FALSE(parser.get_bool_value("/i").has_value());
  EXPECT_EQ(parser.get_int32_value("/a/0").value(), 7);
  EXPECT_TRUE(parser.key_exists("/a/0"));
  for (char const* key : {"/a/1", "/a/01", "/a/x", "/missing", "s", "/s~2"}) {
    EXPECT_FALSE(parser.key_exists(key)) << key;
    EXPECT_FALSE(parser.get_string_value(key).has_value()) << key;
  }
  EXPECT_FALSE(parser_of(R"({"f":1e300})").get_float_value("/f").has_value());
}

TEST(ConfigParser, MalformedTextMakesItInvalidWithoutThrowing) {
  std::string const deep = std::string(1025, '[') + std::string(1025, ']');
  for (std::string const& text : {std::string{""}, std::string{"{"}, std::string{"{} x"}, std::string("{}\0x", 4), deep,
                                  std::string(200000, '[')}) {
    auto parser = parser_of(text);
    EXPECT_FALSE(parser.is_valid()) << text.size();
    EXPECT_FALSE(parser.key_exists(""));
    EXPECT_EQ(parser.get_json(), "");
  }
  std::ifstream directory{"."};
  EXPECT_FALSE(Config_parser{directory}.is_valid());
}

TEST(ConfigParser, DeclaredVersionAndPlatformRelease) {
  auto parser = parser_of(R"({"config_version":{"text":"manifest","major":2,"minor":1}})");
  auto version = parser.get_config_version();
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->text, "manifest");
  EXPECT_EQ(version->major, 2);
  EXPECT_EQ(version->minor, 1);
  EXPECT_EQ(parser.get_json(), R"({"config_version":{"major":2,"minor":1,"text":"manifest"}})");
  EXPECT_FALSE(parser_of(R"({"config_version":{"text":"m","major":256,"minor":1}})").get_config_version());
  EXPECT_FALSE(parser_of("{}").get_config_version());
  EXPECT_EQ(Config_parser::get_autosar_version().value(), ORVA_TEST_FLAVOUR == 1903 ? "R19-03" : "R20-11");
}
