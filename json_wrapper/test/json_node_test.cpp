/*
 * Checks reading, creating, erasing, comparing, parsing and dumping through nodes, mostly on
 * fixtures parsed from short texts. Many tests act through a node and then dump the whole
 * document, so a change in the wrong place shows as well as a missing one. Misses are expected to
 * give the discarded sentinel, and refused operations to leave the document as it was. Later tests
 * take documents deeper than the call stack could follow, and the last ones go through read-only
 * nodes and operator syntax.
 */
#include <cstddef>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>

#include <gtest/gtest.h>

#include "tovo/kiv/configuration/json_wrapper.h"

namespace cfg = tovo::kiv::configuration;
using cfg::Json_path;

namespace {
std::unique_ptr<cfg::Json_intf> doc(std::string const& text) {
  auto document = cfg::parse(text.cbegin(), text.cend());
  // Parsing answers bad text with null, so without this check a typing error in a fixture would
  // quietly turn the test into one on null.
  EXPECT_TRUE(text == "null" || !document->get()->is_null()) << "fixture does not parse: " << text;
  return document;
}
std::string text_of(cfg::Json_intf& document) { return document.get()->dump(-1, ' ', false); }
}  // namespace

TEST(JsonNode, StrictLookupsChangeNothing) {
  auto document = doc(R"({"a":[10,{"b":"x"}],"s":"t"})");
  auto root = document->get();
  EXPECT_EQ(root->at(Json_path{"/a/1/b"})->get_string(), "x");
  EXPECT_EQ(root->at("a")->at(0)->get_integer(), 10);
  // The empty path names the value itself, here the object with its two members.
  EXPECT_EQ(root->at(Json_path{""})->size(), 2U);
  // In turn: no such member, one past the last element, the place after the last element, a
  // leading zero, a step into a string, no leading slash, and an escape other than ~0 or ~1.
  for (char const* path : {"/missing", "/a/2", "/a/-", "/a/01", "/s/x", "a", "/a~2"}) {
    EXPECT_TRUE(root->at(Json_path{path})->is_discarded()) << path;
  }
  EXPECT_TRUE(root->at("missing")->is_discarded());
  EXPECT_TRUE(root->at(5)->is_discarded());
  EXPECT_EQ(text_of(*document), R"({"a":[10,{"b":"x"}],"s":"t"})");
}

TEST(JsonNode, CreatingLookupsBuildWhatIsMissing) {
  struct Case {
    char const* before;
    char const* path;
    char const* after;
    bool found;
  };
  // The found flag tells whether a node came back, and after is the whole document. "-" appends,
  // an index past the end pads with null, and ~0 and ~1 stand for ~ and /. 99999999999999999999
  // does not fit 64 bits; 18446744073709551615 does, but no array can be that long. On a null,
  // "01" counts as a malformed index and not as a name. The last rows fail late in the path and
  // must leave nothing of its beginning behind.
  Case const cases[] = {
      {"null", "/a/0/b", R"({"a":[{"b":null}]})", true},
      {R"({"a":[1]})", "/a/-", R"({"a":[1,null]})", true},
      {"[1]", "/3", "[1,null,null,null]", true},
      {R"({"a~/b":1})", "/a~0~1b", R"({"a~/b":1})", true},
      {R"("s")", "/a", R"("s")", false},
      {"[1]", "/x", "[1]", false},
      {"[1]", "/99999999999999999999", "[1]", false},
      {"[1]", "/18446744073709551615", "[1]", false},
      {"null", "/a/99999999999999999999", "null", false},
      {"null", "/01", "null", false},
      {R"({"k":1})", "/a/-/b/01", R"({"k":1})", false},
  };
  for (auto const& c : cases) {
    auto document = doc(c.before);
    EXPECT_EQ(!document->get()->get_value(Json_path{c.path})->is_discarded(), c.found) << c.before << c.path;
    EXPECT_EQ(text_of(*document), c.after) << c.before << c.path;
  }
}

TEST(JsonNode, CreatingLookupsByKeyAndIndex) {
  auto object = doc(R"({"k":1})");
  // The result is dropped on purpose: the lookup alone adds the member as null.
  object->get()->get_value("missing");
  EXPECT_EQ(text_of(*object), R"({"k":1,"missing":null})");
  auto array = doc("[1]");
  // Index 3 on one element adds positions 1 to 3 as null, and the write then reaches the last of
  // them.
  array->get()->get_value(3)->set_value(7);
  EXPECT_EQ(text_of(*array), "[1,null,null,7]");
  auto null = cfg::construct();
  null->get()->get_value("a");
  EXPECT_EQ(text_of(*null), R"({"a":null})");
  auto text = doc(R"("s")");
  // Only null turns into a container; a string stays as it is and gives the sentinel for a name
  // and an index alike.
  EXPECT_TRUE(text->get()->get_value("a")->is_discarded());
  EXPECT_TRUE(text->get()->get_value(0)->is_discarded());
}

TEST(JsonNode, HugeIndicesAndLongPathsChangeNothing) {
  auto array = doc("[1]");
  // For the largest size_t, the size needed, index plus one, would wrap to 0.
  EXPECT_TRUE(array->get()->get_value(std::numeric_limits<std::size_t>::max())->is_discarded());
  EXPECT_EQ(text_of(*array), "[1]");
  auto null = cfg::construct();
  EXPECT_TRUE(null->get()->get_value(std::numeric_limits<std::size_t>::max())->is_discarded());
  EXPECT_TRUE(null->get()->is_null());

  std::string long_path;
  for (int i = 0; i < 1025; ++i)
    long_path += "/a";
  // 1025 steps are one more than a creating lookup takes. Dropping the first two characters
  // removes one "/a" and leaves 1024, which works on the same, still untouched null.
  EXPECT_TRUE(null->get()->get_value(Json_path{long_path})->is_discarded());
  EXPECT_TRUE(null->get()->is_null());
  EXPECT_FALSE(null->get()->get_value(Json_path{long_path.substr(2)})->is_discarded());
}

TEST(JsonNode, ConvertsTypedReads) {
  struct Case {
    char const* text;
    std::string string;
    int integer;
    bool boolean;
    std::uint32_t shorty;
    float floating;
  };
  // Each row gives what the five typed reads make of one value. Strings are not parsed for
  // numbers, and the number 1 is not true, though true reads as 1. 4294967296 is 2 to the 32nd and
  // gives 0 in both 32-bit reads, while its float stays exact. Fractions are cut toward zero, so
  // -3.9 gives -3, and 0 when unsigned. Floating values out of range stop at the nearest limit, as
  // 1e100 does.
  Case const cases[] = {
      {R"("s")", "s", 0, false, 0, 0.0F},
      {"true", "", 1, true, 1, 1.0F},
      {"4294967296", "", 0, false, 0, 4294967296.0F},
      {"-1", "", -1, false, 4294967295U, -1.0F},
      {"3.9", "", 3, false, 3, 3.9F},
      {"-3.9", "", -3, false, 0, -3.9F},
      {"1e100", "", std::numeric_limits<int>::max(), false, 4294967295U, std::numeric_limits<float>::max()},
      {"-1e100", "", std::numeric_limits<int>::min(), false, 0, std::numeric_limits<float>::lowest()},
      {"1", "", 1, false, 1, 1.0F},
      {"null", "", 0, false, 0, 0.0F},
  };
  for (auto const& c : cases) {
    auto document = doc(c.text);
    auto node = document->get();
    EXPECT_EQ(node->get_string(), c.string) << c.text;
    EXPECT_EQ(node->get_integer(), c.integer) << c.text;
    EXPECT_EQ(node->get_boolean(), c.boolean) << c.text;
    EXPECT_EQ(node->get_short(), c.shorty) << c.text;
    EXPECT_FLOAT_EQ(node->get_float(), c.floating) << c.text;
  }
}

TEST(JsonNode, ValueFallsBackToTheDefault) {
  auto document = doc(R"({"x":"s","t":true,"f":3.9,"o":{"p":[5]}})");
  auto node = document->get();
  EXPECT_EQ(node->value(std::string{"x"}, 7), 7);
  // An int default accepts true as 1; the double default below does not and comes back as 7.5.
  EXPECT_EQ(node->value(std::string{"t"}, 7), 1);
  EXPECT_EQ(node->value(std::string{"f"}, 7), 3);
  EXPECT_EQ(node->value(std::string{"t"}, 7.5), 7.5);
  EXPECT_EQ(node->value(std::string{"missing"}, std::string{"d"}), "d");
  EXPECT_EQ(node->value(std::string{"x"}, std::string{"d"}), "s");
  EXPECT_EQ(node->value(Json_path{"/o/p/0"}, 1), 5);
  EXPECT_EQ(node->value(Json_path{"/o/p/0"}, 1.5), 5.0);
  // A path without its leading slash gives the default here, where contains() would throw.
  EXPECT_EQ(node->value(Json_path{"o"}, 1), 1);
  EXPECT_EQ(node->at("o")->at("p")->value(Json_path{"/0"}, 1), 1);  // not an object
}

TEST(JsonNode, Erases) {
  auto object = doc(R"({"x":1,"y":2})");
  EXPECT_EQ(object->get()->erase("missing"), 0U);
  EXPECT_EQ(object->get()->erase("x"), 1U);
  EXPECT_EQ(text_of(*object), R"({"y":2})");
  auto array = doc("[1,2]");
  // An array has no names, which is reported by the largest size_t and not by 0 as for a missing
  // member.
  EXPECT_EQ(array->get()->erase("x"), std::numeric_limits<std::size_t>::max());
  // Past the end, so nothing happens; the next call removes the 1.
  array->get()->erase(5);
  array->get()->erase(0);
  EXPECT_EQ(text_of(*array), "[2]");

  auto node = array->get();
  // Erasing at the end changes nothing and gives the end again.
  auto end = node->erase(*node->end());
  EXPECT_TRUE(end->is_equal(*node->end()));
  auto other = doc("[9]");
  // The position belongs to another document, so neither array may change.
  node->erase(*other->get()->begin());
  EXPECT_EQ(text_of(*array), "[2]");
  EXPECT_EQ(text_of(*other), "[9]");

  auto text = doc(R"("s")");
  auto scalar = text->get();
  // Since C++17 the call on the left is evaluated before its argument, so end() is taken after the
  // string has become null, and both are the end of that null.
  EXPECT_TRUE(scalar->erase(*scalar->begin())->is_equal(*scalar->end()));
  EXPECT_TRUE(scalar->is_null());

  auto range = doc("[1,2,3,4]");
  auto r = range->get();
  // From position 1 up to but not including 3 removes 2 and 3; the returned iterator stands on the
  // 4 that followed.
  auto after = r->erase(*r->begin()->increment_pos_return(1), *r->begin()->increment_pos_return(3));
  EXPECT_EQ(after->value()->get_integer(), 4);
  EXPECT_EQ(text_of(*range), "[1,4]");
}

TEST(JsonNode, Contains) {
  auto document = doc(R"({"a":1,"arr":[0]})");
  auto node = document->get();
  EXPECT_TRUE(node->contains("a"));
  EXPECT_FALSE(node->contains("b"));
  EXPECT_TRUE(node->contains(Json_path{""}));
  EXPECT_TRUE(node->contains(Json_path{"/arr/0"}));
  // For arrays, contains() wants an existing index in plain form: "01" has a leading zero, 1 is
  // past the end, "-" names no present element and the last token may not be empty.
  for (char const* path : {"/arr/01", "/arr/1", "/arr/-", "/arr/", "/a/b", "/b"}) {
    EXPECT_FALSE(node->contains(Json_path{path})) << path;
  }
  // Here contains() differs from at(), which gives the sentinel for a malformed path: the
  // library's own exceptions come through.
  EXPECT_THROW(static_cast<void>(node->contains(Json_path{"a"})), nlohmann::json::parse_error);
  EXPECT_THROW(static_cast<void>(node->contains(Json_path{"/arr/99999999999999999999"})), nlohmann::json::out_of_range);

  // The string element can name a member of the object; the number 1 cannot, and neither can the
  // sentinel.
  auto names = doc(R"(["a", 1])");
  EXPECT_TRUE(node->contains(*names->get()->at(0)));
  EXPECT_FALSE(node->contains(*names->get()->at(1)));
  EXPECT_FALSE(node->contains(*cfg::construct_discarded_reference()));
  // Asks for a member named a, not for an element equal to "a", so an array answers false.
  EXPECT_FALSE(names->get()->contains("a"));
  EXPECT_TRUE(names->get()->find("a")->is_equal(*names->get()->end()));
}

TEST(JsonNode, ComparesByValue) {
  EXPECT_TRUE(doc("5.0")->get()->is_equal(5));
  EXPECT_FALSE(doc(R"("5")")->get()->is_equal(5));
  EXPECT_TRUE(doc(R"("5")")->get()->is_equal(std::string{"5"}));
  // 18446744073709551615 and -1 have the same 64 bits, so comparing after a cast to signed would
  // wrongly call them equal.
  EXPECT_FALSE(doc("18446744073709551615")->get()->is_equal(-1));
  EXPECT_FALSE(doc("18446744073709551615")->get()->is_equal(*doc("-1")->get()));
  // Numbers compare by value at every depth: 1 equals 1.0, and 2.0 equals 2 inside the nested
  // object.
  EXPECT_TRUE(doc("[1,{\"a\":2.0}]")->get()->is_equal(*doc("[1.0,{\"a\":2}]")->get()));
  EXPECT_FALSE(doc("[1]")->get()->is_equal(*doc("[1,2]")->get()));
  auto discarded = cfg::construct_discarded_reference();
  // A discarded value equals nothing, not even another handle on the sentinel.
  EXPECT_FALSE(discarded->is_equal(*cfg::construct_discarded_reference()));
  EXPECT_FALSE(doc("null")->get()->is_equal(*discarded));
  auto document = doc("[1]");
  EXPECT_TRUE(std::as_const(*document).get()->is_equal(*document->get()));
}

TEST(JsonNode, SetJsonReadsTheFirstTextOrKeepsTheValue) {
  auto document = doc(R"({"keep":1})");
  std::istringstream good{"[1,2] tail"};
  document->get()->set_json(good);
  EXPECT_EQ(text_of(*document), "[1,2]");
  std::string rest;
  std::getline(good, rest);
  // Reading stops right after the closing bracket, so the blank is still in the stream.
  EXPECT_EQ(rest, " tail");

  // The last text is 2000 open brackets, past the limit of 1024 levels as well as unclosed.
  for (std::string const& text : {std::string{"[1,"}, std::string{"{\"a\":}"}, std::string(2000, '[')}) {
    auto kept = doc(R"({"keep":1})");
    std::istringstream bad{text};
    kept->get()->set_json(bad);
    EXPECT_EQ(text_of(*kept), R"({"keep":1})") << text;
    // The caller learns of the failure only from the unchanged value, because the flags stay
    // clear.
    EXPECT_FALSE(bad.fail());
    EXPECT_FALSE(bad.bad());
  }
}

// nlohmann::json's extraction takes the character after a number with it.
TEST(JsonNode, SetJsonTakesTheCharacterThatEndsANumber) {
  // A number ends only when a character that cannot belong to it has been read, so the comma after
  // 7 and the x after 1e5 are lost. A string ends with its own quote, which leaves the comma in
  // the stream.
  for (auto const& [text, value, rest] : {std::tuple<char const*, char const*, char const*>{"7,8", "7", "8"},
                                          {"1e5x", "100000.0", ""},
                                          {"\"s\",8", "\"s\"", ",8"}}) {
    auto document = cfg::construct();
    std::istringstream in{text};
    document->get()->set_json(in);
    EXPECT_EQ(text_of(*document), value) << text;
    std::string left;
    std::getline(in, left);
    EXPECT_EQ(left, rest) << text;
  }
}

TEST(JsonNode, SetJsonOnAStreamThatThrowsOnEveryStateThrowsNothing) {
  auto const all = std::ios::eofbit | std::ios::failbit | std::ios::badbit;
  // The 5 ends at the end of the stream, so a valid text reaches eof as well. The last two rows
  // fail and keep the old value.
  for (auto const& [text, expected] :
       {std::pair<std::string, std::string>{"[1]", "[1]"}, {"5", "5"}, {"[1", "{\"keep\":1}"}, {"", "{\"keep\":1}"}}) {
    auto document = doc(R"({"keep":1})");
    std::istringstream in{text};
    in.exceptions(all);
    ASSERT_NO_THROW(document->get()->set_json(in)) << text;
    EXPECT_EQ(text_of(*document), expected) << text;
    EXPECT_EQ(in.exceptions(), all) << text;
  }
}

TEST(JsonNode, SetJsonFromAStreamWithoutBufferKeepsTheValue) {
  auto document = doc("[1]");
  // A stream built on a null buffer has badbit set from the start, so there is nothing to read.
  std::istream no_buffer{nullptr};
  document->get()->set_json(no_buffer);
  EXPECT_EQ(text_of(*document), "[1]");
  EXPECT_TRUE(cfg::parse(no_buffer)->get()->is_null());
}

TEST(JsonNode, WritesThroughTheSentinelDoNothing) {
  auto discarded = cfg::construct_discarded_reference();
  discarded->set_value(1);
  discarded->set_value("x");
  std::istringstream in{"5"};
  discarded->set_json(in);
  discarded->erase(0);
  discarded->get_value(Json_path{"/a"});
  // Looks at the shared object itself, since a write that got through would spoil the answers to
  // later misses.
  EXPECT_TRUE(cfg::discarded_json.is_discarded());
  // The library gives size 1 for a value that is neither null nor a container, and so for
  // discarded too.
  EXPECT_EQ(discarded->size(), 1U);
  EXPECT_FALSE(discarded->empty());
  EXPECT_EQ(discarded->dump(-1, ' ', false), "<discarded>");
}

TEST(JsonNode, DumpsWithTheGivenSettings) {
  auto document = doc("{\"b\":[1],\"a\":\"\xC3\xA9\"}");
  EXPECT_EQ(document->get()->dump(-1, ' ', true), R"({"a":"\u00e9","b":[1]})");
  // Indent 1 with a tab gives one tab for each level; the e with an acute accent stays as its two
  // UTF-8 bytes because ensure_ascii is off.
  EXPECT_EQ(document->get()->dump(1, '\t', false), "{\n\t\"a\": \"\xC3\xA9\",\n\t\"b\": [\n\t\t1\n\t]\n}");
  auto invalid = cfg::construct();
  // The byte FF can never occur in UTF-8. The write takes it, and the dump answers with an empty
  // string where the library's default would throw.
  invalid->get()->set_value(std::string{"\xFF"});
  EXPECT_EQ(invalid->get()->dump(-1, ' ', false), "");
}

// Where the indentation never passes its own 512 characters, nlohmann::json's pretty
// printer is the reference for the layout of every kind of value.
TEST(JsonNode, DumpLaysOutLikeTheLibraryWhereItsIndentSuffices) {
  nlohmann::json const documents[] = {
      nlohmann::json::parse(R"({"b":[1,-2,3.5,{"c":null}],"a":{"x":[],"y":{}},"e":"\u00e9\n\"q\"","t":true})"),
      nlohmann::json::parse(R"([[1,[2,[]]],{},"s",18446744073709551615,1e-7])"),
      nlohmann::json::binary({1, 2, 255}, 7),
      nlohmann::json{{"raw", nlohmann::json::binary({})}, {"tagged", nlohmann::json::binary({0}, 3)}},
      nlohmann::json::parse("[]"),
      nlohmann::json::parse("{}"),
      nlohmann::json::parse(R"("\u00e9")"),
      nlohmann::json::parse("-0.0"),
  };
  for (nlohmann::json value : documents) {
    auto document = cfg::construct_from_json(value);
    // The fixtures nest at most three levels of contents, so 128 gives 384 characters of
    // indentation at the deepest, still within 512.
    for (int indent : {0, 1, 2, 4, 7, 64, 128}) {
      for (char indent_char : {' ', '\t', 'x'}) {
        for (bool ensure_ascii : {false, true}) {
          EXPECT_EQ(document->get()->dump(indent, indent_char, ensure_ascii),
                    value.dump(indent, indent_char, ensure_ascii))
              << value.dump() << " indent " << indent << " char " << int{indent_char} << " ascii " << ensure_ascii;
        }
      }
    }
  }
}

TEST(JsonNode, DumpIndentsInTheGivenCharacterAtAnyWidthAndDepth) {
  std::string const one = "{\"a\":1}";
  std::string const nested = "{\"a\":[1]}";
  struct Case {
    std::string text;
    int indent;
    char indent_char;
    std::string expected;
  };
  // 600 passes the library's 512 characters and 1100 twice that number. The nested case needs 2200
  // tabs on its inner line and 1100 again before the closing bracket.
  Case const cases[] = {
      {one, 600, '\t', "{\n" + std::string(600, '\t') + "\"a\": 1\n}"},
      {one, 1100, ' ', "{\n" + std::string(1100, ' ') + "\"a\": 1\n}"},
      {one, 100000, '.', "{\n" + std::string(100000, '.') + "\"a\": 1\n}"},
      {nested, 1100, '\t',
       "{\n" + std::string(1100, '\t') + "\"a\": [\n" + std::string(2200, '\t') + "1\n" + std::string(1100, '\t') +
           "]\n}"},
  };
  for (auto const& [text, indent, indent_char, expected] : cases) {
    EXPECT_EQ(doc(text)->get()->dump(indent, indent_char, false), expected) << text << " indent " << indent;
  }

  // 200 arrays, each inside the one before, the innermost empty.
  std::string deep;
  std::string expected;
  // Each of the 199 outer arrays opens a line indented one level further, 796 tabs at the deepest;
  // the innermost stays "[]" without a line break.
  for (std::size_t depth = 0; depth < 199; ++depth) {
    deep += '[';
    expected.append("[\n").append(4 * (depth + 1), '\t');
  }
  deep += "[]";
  expected += "[]";
  // The test before the decrement runs depth from 198 down to 0 without wrapping the unsigned
  // counter; each bracket closes at the indentation of its own array.
  for (std::size_t depth = 199; depth-- > 0;) {
    deep += ']';
    expected.append("\n").append(4 * depth, '\t').append("]");
  }
  EXPECT_EQ(doc(deep)->get()->dump(4, '\t', false), expected);
  EXPECT_EQ(doc(deep)->get()->dump(-1, '\t', false), deep);
}

// A lookup that creates may add 1024 levels, and lookups chain: nothing that walks a
// document may need stack for each of its levels.
TEST(JsonNode, ADocumentDeeperThanTheStackDumpsComparesAndGoes) {
  std::string path;
  for (int i = 0; i < 1024; ++i)
    path += "/a";
  // Each round goes 1024 levels further down from the node of the last one, so 200 rounds give
  // 204800 nested objects around the value 1. The new node points into the document and not to the
  // node it replaces.
  auto const deep = [&path] {
    auto document = cfg::construct();
    auto node = document->get();
    for (int i = 0; i < 200; ++i)
      node = node->get_value(Json_path{path});
    node->set_value(1);
    return document;
  };
  auto const repeated = [](std::string const& text, std::size_t times) {
    std::string all;
    all.reserve(text.size() * times);
    for (std::size_t i = 0; i < times; ++i)
      all += text;
    return all;
  };
  std::size_t const depth = std::size_t{200} * 1024;
  auto document = deep();
  EXPECT_EQ(document->get()->dump(-1, ' ', false), repeated(R"({"a":)", depth) + "1" + repeated("}", depth));
  EXPECT_EQ(document->get()->dump(0, ' ', false), repeated("{\n\"a\": ", depth) + "1" + repeated("\n}", depth));
  auto other = deep();
  EXPECT_TRUE(document->get()->is_equal(*other->get()));
  // Cuts the other document off after its first 1024 levels: the 203776 levels below are replaced
  // by 2, so letting them go is tried here too.
  other->get()->at(Json_path{path})->set_value(2);
  EXPECT_FALSE(document->get()->is_equal(*other->get()));

  // Copying and moving are tried on the concrete Json, which the interface pointer from
  // construct() does not show.
  auto& original = dynamic_cast<cfg::Json&>(*document);
  cfg::Json copy{original};
  EXPECT_TRUE(copy.get()->is_equal(*document->get()));
  // Replaces the deep copy by the document that was cut short, so the old value has to go without
  // recursion.
  copy = dynamic_cast<cfg::Json&>(*other);
  EXPECT_TRUE(copy.get()->is_equal(*other->get()));
  copy = std::move(original);
  // After the move, copy holds the full depth again; a fresh document built the same way is the
  // measure, from level 1024 down.
  EXPECT_TRUE(copy.get()->at(Json_path{path})->is_equal(*deep()->get()->at(Json_path{path})));
  nlohmann::json value = nlohmann::json::array({1});
  auto held = cfg::construct_from_json(value);
  for (std::size_t i = 0; i < depth; ++i)
    value = nlohmann::json::array({std::move(value)});
  // The value has been wrapped 204800 times since held was made, and held must still be the [1]
  // copied then.
  EXPECT_EQ(held->get()->dump(-1, ' ', false), "[1]");
  held = cfg::construct_from_json(value);
  EXPECT_EQ(held->get()->at(0)->at(0)->size(), 1U);
  auto const listed = cfg::array({std::as_const(value), 2});  // held by reference
  EXPECT_EQ(listed->get()->size(), 2U);
  // The array took its own copy of the deep value, so it is compared level by level with the copy
  // in held.
  EXPECT_TRUE(listed->get()->at(0)->is_equal(*held->get()));
}

TEST(JsonNode, ReadOnlyLookupsNeverCreate) {
  auto document = doc(R"({"a":[1]})");
  // get() on a const document gives read-only nodes, for which get_value() only looks.
  auto const& frozen = *document;
  auto node = frozen.get();
  EXPECT_TRUE(node->get_value("missing")->is_discarded());
  // On a mutable node this path would append a null to the array.
  EXPECT_TRUE(node->get_value(Json_path{"/a/-"})->is_discarded());
  EXPECT_TRUE(node->at("a")->get_value(1)->is_discarded());
  EXPECT_EQ(node->at("a")->get_value(0)->get_integer(), 1);
  EXPECT_EQ(text_of(*document), R"({"a":[1]})");
  auto null = cfg::construct();
  // The null must not turn into an object or an array, which the same calls on a mutable node
  // would make of it.
  EXPECT_TRUE(std::as_const(*null).get()->get_value("a")->is_discarded());
  EXPECT_TRUE(std::as_const(*null).get()->get_value(0)->is_discarded());
  EXPECT_TRUE(null->get()->is_null());
  auto key = doc(R"("a")");
  // Both kinds of node can supply the name, each through its own overload.
  EXPECT_TRUE(node->contains(*std::as_const(*key).get()));
  EXPECT_TRUE(node->contains(*key->get()));
}

TEST(JsonNodeReference, OperatorSyntax) {
  auto document = cfg::construct();
  cfg::Json_node_reference root{document->get()};
  // The first subscript turns the null root into an object with a null a, the second does the same
  // one level down, and the assignment writes into the value found there.
  root["a"][Json_path{"/b"}] = 5;
  root["s"] = std::string{"x"};
  EXPECT_EQ(root.dump(), R"({"a":{"b":5},"s":"x"})");
  EXPECT_EQ((*root["a"]["b"]).get_integer(), 5);
  // at() does not create, unlike the subscripts above, so the dump at the end shows no such
  // member.
  EXPECT_TRUE(root.at("missing").is_discarded());
  EXPECT_EQ(root.value(Json_path{"/a/b"}, 0), 5);
  EXPECT_EQ(root.count("a"), 1U);
  EXPECT_TRUE(root.contains(Json_path{"/a/b"}));
  std::string keys;
  for (auto it = root.begin(); it != root.end(); ++it)
    keys += it.key();
  EXPECT_EQ(keys, "as");
  EXPECT_EQ(root.erase("s"), 1U);
  EXPECT_EQ(root.find("a").key(), "a");
  // Through a const handle, begin() gives the read-only iterator converted from the node's mutable
  // one.
  auto const& frozen = root;
  EXPECT_EQ(frozen.begin().key(), "a");

  cfg::Json_node_const_reference reader{std::as_const(*document).get()};
  EXPECT_EQ(reader["a"]["b"].dump(), "5");
  // On a read-only handle a subscript only looks; the final dump shows that zzz was not added.
  EXPECT_TRUE(reader["zzz"].is_discarded());
  EXPECT_EQ(text_of(*document), R"({"a":{"b":5}})");
}
