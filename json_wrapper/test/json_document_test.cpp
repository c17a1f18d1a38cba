/*
 * Checks how documents are made: parsed from iterator ranges and streams, copied from a library
 * value, built as arrays or left null. Malformed text raises no error but shows as a null
 * document, so many tests compare the compact dump with "null". The stream tests also look at the
 * flags and the exception mask left behind, and the last ones at nodes sharing the document's
 * value.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tovo/kiv/configuration/json_wrapper.h"

namespace cfg = tovo::kiv::configuration;

namespace {
std::string parsed_dump(std::string const& text) {
  return cfg::parse(text.cbegin(), text.cend())->get()->dump(-1, ' ', false);
}
// Gives depth opening and as many closing brackets, so the text for 1024 levels is 2048 characters
// long.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }
}  // namespace

TEST(JsonParse, AcceptsExactlyOneTextAndGivesNullOtherwise) {
  // The lengths given to std::string keep the zero bytes, at which a plain literal would end; {}
  // followed by one is refused even with nothing after it. 1e400 overflows a double, and the tab
  // inside the string is a raw control character, which JSON forbids.
  std::pair<std::string, std::string> const cases[] = {
      {"{\"b\":1,\"a\":[true,null]}", "{\"a\":[true,null],\"b\":1}"},
      {"\xEF\xBB\xBF{}", "{}"},
      {" \n\t 5 \r\n", "5"},
      {"", "null"},
      {"{} x", "null"},
      {"/* note */ {}", "null"},
      {"{} // note", "null"},
      {"[1,]", "null"},
      {"1e400", "null"},
      {"\"\\q\"", "null"},
      {"\"\xFF\"", "null"},
      {"\"a\tb\"", "null"},
      {std::string("{}\0junk", 7), "null"},
      {std::string("{}\0", 3), "null"},
      {std::string("\"a\0b\"", 5), "null"},
  };
  for (auto const& [text, expected] : cases)
    EXPECT_EQ(parsed_dump(text), expected) << text;
}

TEST(JsonParse, ClassifiesNumbersAsTheLibraryDoes) {
  // 18446744073709551616 is 2 to the 64th, one more than the unsigned 64-bit type holds, so it
  // falls back to floating point.
  std::pair<std::string, cfg::value_t> const cases[] = {{"5", cfg::value_t::number_unsigned},
                                                        {"-5", cfg::value_t::number_integer},
                                                        {"5.0", cfg::value_t::number_float},
                                                        {"18446744073709551616", cfg::value_t::number_float}};
  for (auto const& [text, kind] : cases)
    EXPECT_EQ(cfg::parse(text.cbegin(), text.cend())->get()->type(), kind) << text;
}

TEST(JsonParse, RefusesNestingBeyond1024LevelsWithoutCrashing) {
  for (std::string const& text : {nested(1024), nested(1025), nested(200000), std::string(200000, '[')}) {
    auto document = cfg::parse(text.cbegin(), text.cend());
    auto copy = document->get()->dump(-1, ' ', false);
    // Only the text of 1024 levels has 2048 characters, so null is expected for exactly the other
    // three.
    EXPECT_EQ(copy == "null", text.size() != 2048) << text.size();
  }
  auto const deepest = nested(1024);
  auto left = cfg::parse(deepest.cbegin(), deepest.cend());
  auto right = cfg::parse(deepest.cbegin(), deepest.cend());
  EXPECT_TRUE(left->get()->is_equal(*right->get()));
  std::istringstream deep{nested(1025)};
  EXPECT_TRUE(cfg::parse(deep)->get()->is_null());
}

TEST(JsonParse, VectorRangeGivesTheSameDocument) {
  std::string const text = "[1,\"a\"]";
  std::vector<char> const bytes(text.begin(), text.end());
  EXPECT_EQ(cfg::parse(bytes.cbegin(), bytes.cend())->get()->dump(-1, ' ', false), text);
  // The zero byte must not end the input early, or this would read as 1.
  std::vector<char> const junk{'1', '\0', 'x'};
  EXPECT_TRUE(cfg::parse(junk.cbegin(), junk.cend())->get()->is_null());
}

TEST(JsonParse, StreamFlagsAfterwards) {
  std::istringstream good{"{\"a\":1}  "};
  EXPECT_EQ(cfg::parse(good)->get()->dump(-1, ' ', false), "{\"a\":1}");
  EXPECT_TRUE(good.eof());
  EXPECT_FALSE(good.fail());

  std::istringstream bad{"[1,2 x"};
  // Set beforehand to see that parsing leaves it cleared; malformed text shows in the document and
  // not in the flags.
  bad.setstate(std::ios::failbit);
  EXPECT_TRUE(cfg::parse(bad)->get()->is_null());
  EXPECT_FALSE(bad.fail());
  EXPECT_FALSE(bad.bad());

  std::istringstream nul{std::string("{}\0junk", 7)};
  EXPECT_TRUE(cfg::parse(nul)->get()->is_null());
}

// The caller's exception mask stays on the stream, and no state that it names throws.
TEST(JsonParse, AStreamThatThrowsOnEveryStateThrowsNothingHere) {
  auto const all = std::ios::eofbit | std::ios::failbit | std::ios::badbit;
  for (auto const& [text, expected] :
       {std::pair<std::string, std::string>{"[1]", "[1]"}, {"[1", "null"}, {"", "null"}}) {
    std::istringstream in{text};
    // Set while the stream is still good; from here on, reaching the end would throw
    // std::ios::failure unless parse holds the mask back.
    in.exceptions(all);
    std::unique_ptr<cfg::Json_intf> document;
    ASSERT_NO_THROW(document = cfg::parse(in)) << text;
    EXPECT_EQ(document->get()->dump(-1, ' ', false), expected) << text;
    EXPECT_EQ(in.exceptions(), all) << text;
    EXPECT_TRUE(in.eof()) << text;
  }
}

TEST(JsonParse, StreamOnADirectoryIsMalformedText) {
  // On Linux the open succeeds and only the reading fails, which is the case wanted here; where
  // the open is refused, the assertion stops the test.
  std::ifstream directory{"."};
  ASSERT_TRUE(directory.is_open());
  EXPECT_TRUE(cfg::parse(directory)->get()->is_null());
  EXPECT_FALSE(directory.bad());
}

TEST(JsonDocument, ConstructFromJsonCopies) {
  nlohmann::json original = {{"a", 1}};
  auto document = cfg::construct_from_json(original);
  document->get()->get_value("a")->set_value(2);
  EXPECT_EQ(original, (nlohmann::json{{"a", 1}}));
  EXPECT_EQ(document->get()->dump(-1, ' ', false), "{\"a\":2}");
}

TEST(JsonDocument, ArraysNeverBecomeObjects) {
  EXPECT_EQ(cfg::array()->get()->size(), 0U);
  EXPECT_TRUE(cfg::array()->get()->empty());
  EXPECT_EQ(cfg::array({1, "a"})->get()->dump(-1, ' ', false), "[1,\"a\"]");
  // As a plain library initializer list, these pairs would become the object {"a":1,"b":2}.
  EXPECT_EQ(cfg::array({{"a", 1}, {"b", 2}})->get()->dump(-1, ' ', false), "[[\"a\",1],[\"b\",2]]");
  EXPECT_TRUE(cfg::construct()->get()->is_null());
}

TEST(JsonDocument, NodesShareTheOneValue) {
  auto document = cfg::construct();
  auto first = document->get();
  auto second = document->get();
  // Each get() makes a new handle, so sharing has to show in the value and not in the pointers.
  EXPECT_NE(first.get(), second.get());
  first->set_value("x");
  EXPECT_EQ(second->get_string(), "x");
  EXPECT_EQ(std::as_const(*document).get()->get_string(), "x");
}

TEST(JsonDocument, DiscardedReferenceIsTheSentinel) {
  auto node = cfg::construct_discarded_reference();
  EXPECT_TRUE(node->is_discarded());
  // 9 is the library's number for discarded, so a value_t numbered differently would show here.
  EXPECT_EQ(static_cast<int>(node->type()), 9);
  EXPECT_TRUE(cfg::construct_discarded_const_reference()->is_discarded());
}
