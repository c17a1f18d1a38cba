/*
 * Checks iterator handles over objects, arrays, scalars and null: the order of a walk, offsets,
 * end positions, and the change from mutable to read-only. Reading at a position without an
 * element is expected to give a discarded node or an empty name, not an exception. The handles
 * stand on nodes of a document that has to stay alive while they are used.
 */
#include <string>

#include <gtest/gtest.h>

#include "tovo/kiv/configuration/json_wrapper.h"

namespace cfg = tovo::kiv::configuration;

namespace {
std::unique_ptr<cfg::Json_intf> doc(std::string const& text) { return cfg::parse(text.cbegin(), text.cend()); }
// Node handles have no typed reads of their own: read through the node they own.
template <class Node_reference>
int integer(Node_reference const& node) {
  return (*node).get_integer();
}
}  // namespace

TEST(JsonIterator, WalksObjectsInNameOrder) {
  // Written with b first to show that the walk follows the names and not the text.
  auto document = doc(R"({"b":1,"a":2})");
  cfg::Json_node_reference root{document->get()};
  std::string walked;
  for (auto it = root.begin(); it != root.end(); ++it)
    walked += it.key() + "=" + (*it).dump() + ";";
  EXPECT_EQ(walked, "a=2;b=1;");
  auto end = root.end();
  EXPECT_EQ(end.key(), "");
  EXPECT_TRUE(end.value().is_discarded());
}

TEST(JsonIterator, OffsetsOnArrays) {
  auto document = doc("[1,2,3]");
  cfg::Json_node_reference root{document->get()};
  auto begin = root.begin();
  EXPECT_EQ(integer(*(begin + 2)), 3);
  EXPECT_EQ(integer(begin.value()), 1);
  // += moves begin itself, here from 0 to 3, which is the end; one step back from there is the
  // last element.
  auto moved = begin += 3;
  EXPECT_TRUE(begin == root.end());
  EXPECT_TRUE(moved == root.end());
  EXPECT_EQ(integer(*(begin - 1)), 3);
  EXPECT_EQ(begin.key(), "");
  EXPECT_TRUE(begin.value().is_discarded());
}

TEST(JsonIterator, ScalarsHaveOnePositionAndNullNone) {
  auto five = doc("5");
  cfg::Json_node_reference number{five->get()};
  // A scalar counts as a single element, so one increment reaches the end, while null already
  // starts at its end.
  auto it = number.begin();
  EXPECT_EQ(integer(*it), 5);
  ++it;
  EXPECT_TRUE(it == number.end());
  EXPECT_TRUE((*it).is_discarded());

  auto null = cfg::construct();
  cfg::Json_node_reference nothing{null->get()};
  EXPECT_TRUE(nothing.begin() == nothing.end());
  EXPECT_TRUE((*nothing.begin()).is_discarded());
}

TEST(JsonIterator, OffsetsOnObjectsGiveTheInvalidIterator) {
  auto document = doc(R"({"a":1,"b":2})");
  cfg::Json_node_reference root{document->get()};
  // The library allows no offset on object iterators. The result is an invalid iterator that
  // equals another invalid one but neither begin nor end, although b lies one step on.
  auto copy = root.begin() + 1;
  EXPECT_TRUE(copy == root.begin() + 1);
  EXPECT_FALSE(copy == root.end());
  EXPECT_TRUE((*copy).is_discarded());
  EXPECT_EQ(copy.key(), "");
  auto it = root.begin();
  it += 1;
  EXPECT_TRUE(it == copy);
  EXPECT_FALSE(it == root.begin());
}

TEST(JsonIterator, IteratorsOfDifferentValuesNeverMeet) {
  auto first = cfg::array();
  auto second = cfg::array();
  cfg::Json_node_reference a{first->get()};
  cfg::Json_node_reference b{second->get()};
  EXPECT_FALSE(a.begin() == b.begin());
  // A second node on the same value: what counts is the value iterated, not the node that made the
  // iterator.
  cfg::Json_node_reference again{first->get()};
  EXPECT_TRUE(a.begin() == again.begin());
}

TEST(JsonIterator, IncrementsMoveTheHandleItself) {
  auto document = doc("[1,2,3]");
  cfg::Json_node_reference root{document->get()};
  auto it = root.begin();
  auto old = it++;
  EXPECT_EQ(integer(*old), 1);
  EXPECT_EQ(integer(*it), 2);
  auto now = ++it;
  EXPECT_EQ(integer(*now), 3);
  EXPECT_EQ(integer(*it), 3);
  auto before = it--;
  EXPECT_EQ(integer(*before), 3);
  // The it-- above left the handle on 2, so one more step back gives 1.
  EXPECT_EQ(integer(*--it), 1);
}

TEST(JsonIterator, ReadOnlyIteratorsStandWhereMutableOnesStand) {
  auto document = doc(R"({"a":[1],"b":2})");
  cfg::Json_node_reference root{document->get()};
  auto it = root.find("b");
  // Three ways from a mutable position to a read-only one follow: a handle, construct_it, and a
  // plain Json_iterator_const; each must still stand on b.
  cfg::Json_iterator_const_reference const reader = it.get();
  EXPECT_EQ(reader.key(), "b");
  EXPECT_EQ(integer(*reader), 2);
  auto converted = cfg::construct_it(it.get());
  EXPECT_EQ(converted->value()->get_integer(), 2);
  cfg::Json_iterator_const const plain = it.get();
  EXPECT_EQ(plain.key(), "b");

  cfg::Json_node_const_reference frozen{std::as_const(*document).get()};
  EXPECT_TRUE(frozen.begin() == frozen.cbegin());
  EXPECT_TRUE(frozen.end() == frozen.cend());
  EXPECT_EQ(frozen.find("a").key(), "a");
  EXPECT_TRUE(frozen.find("zz") == frozen.end());
}
