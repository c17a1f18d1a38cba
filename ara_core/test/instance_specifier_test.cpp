/*
 * Runs one table of texts through InstanceSpecifier and checks which are accepted and how each
 * refusal is reported. ORVA_TEST_FLAVOUR picks the interface under test: Create for 2011,
 * Preconstruct and MakeInstanceSpecifier otherwise. Both branches also construct directly from the
 * refused texts, so the throwing path has to agree with the one that returns a result.
 */
#include "ara/core/instance_specifier.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ara::core::InstanceSpecifier;

enum class Expect { valid, bad_path, bad_shortname };

struct Case {
  std::string text;
  Expect expect;
};

// The texts of 128 and 129 characters pin the longest accepted shortname from both sides. The
// "a\0b" entry passes its length, 3, because a string made from the bare literal would end at "a"
// and be valid.
std::vector<Case> const cases{
    {"a/b/c", Expect::valid},
    {"/a/b", Expect::valid},
    {"A_1", Expect::valid},
    {std::string(128, 'a'), Expect::valid},
    {"", Expect::bad_path},
    {"/", Expect::bad_path},
    {"a/", Expect::bad_path},
    {"a//b", Expect::bad_path},
    {"//a", Expect::bad_path},
    {"1a", Expect::bad_shortname},
    {"a-b", Expect::bad_shortname},
    {"a/_b", Expect::bad_shortname},
    {std::string(129, 'a'), Expect::bad_shortname},
    {std::string("a\0b", 3), Expect::bad_shortname},
    {"a/\xc3\xa9", Expect::bad_shortname},
};

#if ORVA_TEST_FLAVOUR == 2011
// Meant for refused cases only: valid would also give 137.
std::int32_t code_of(Expect e) { return e == Expect::bad_path ? 138 : 137; }

TEST(InstanceSpecifier, TellsBadPathsFromBadShortnames) {
  for (Case const& c : cases) {
    auto const result = InstanceSpecifier::Create(c.text);
    if (c.expect == Expect::valid) {
      ASSERT_TRUE(result.HasValue()) << c.text;
      EXPECT_EQ(result.Value().ToString(), c.text);
      EXPECT_NO_THROW(InstanceSpecifier{c.text});
    } else {
      ASSERT_FALSE(result.HasValue()) << c.text;
      EXPECT_EQ(result.Error().Value(), code_of(c.expect)) << c.text;
      EXPECT_EQ(result.Error().SupportData(), 0);
      try {
        InstanceSpecifier{c.text};
        ADD_FAILURE() << "no exception for " << c.text;
      } catch (ara::core::CoreException const& e) {
        EXPECT_EQ(e.Error().Value(), code_of(c.expect)) << c.text;
      }
    }
  }
}

TEST(InstanceSpecifier, HoldsTheCallersCharacters) {
  std::string const text = "x/y";
  auto const specifier = InstanceSpecifier::Create(text).Value();
  // Compares addresses, not characters: the specifier refers to text's own buffer, so text has to
  // outlive it.
  EXPECT_EQ(specifier.ToString().data(), text.data());
}
#else
TEST(InstanceSpecifier, ReportsEveryFailureAsInvalidSpecifier) {
  for (Case const& c : cases) {
    auto const token = InstanceSpecifier::Preconstruct(c.text);
    auto const made = ara::core::MakeInstanceSpecifier(c.text);
    if (c.expect == Expect::valid) {
      ASSERT_TRUE(token.HasValue() && made.HasValue()) << c.text;
      EXPECT_EQ(made.Value().ToString(), c.text);
      EXPECT_EQ(made.Value().ToString().data(), c.text.data());
    } else {
      ASSERT_FALSE(token.HasValue() || made.HasValue()) << c.text;
      // Bad paths and bad shortnames share code 1 here, so only valid against not valid matters in
      // this branch.
      EXPECT_EQ(made.Error().Value(), 1) << c.text;
      EXPECT_STREQ(made.Error().Domain().Message(made.Error().Value()), "InstanceSpecifierErrc::invalid_specifier");
      EXPECT_THROW(InstanceSpecifier{c.text}, ara::core::InstanceSpecifierException) << c.text;
    }
  }
}
#endif

}  // namespace
