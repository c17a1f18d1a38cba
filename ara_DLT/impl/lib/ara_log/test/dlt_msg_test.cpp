/*
 * Compares encoded DLT messages byte by byte. A message is constructed, takes its arguments
 * through the add_dlt_payload calls and is completed by finish_dlt_log(), whose number becomes the
 * counter in the second byte; the buffer is read after that. Header numbers are stored high byte
 * first, payload numbers low byte first. The fake system supplies the clock, so whole messages can
 * be compared with fixed bytes.
 */
#include "ara/log/dlt_msg.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_system.h"

namespace ara::log {
namespace {

using test::Bytes;

// 16 bytes of standard header with ECU id, session id and timestamp, then 10 of extended header:
// info byte, argument count and two ids of four bytes.
constexpr std::size_t kVerboseHeader = 26;

Dlt_msg info_message() { return Dlt_msg{LogLevel::kInfo, test::context_word("CTX"), "APP1", "ECU1"}; }

// Copies what follows the headers; only right for verbose messages, as others have no extended
// header.
Bytes payload(Dlt_msg& message) {
  auto& bytes = message.get_dlt_msg_buffer();
  return Bytes(bytes.begin() + kVerboseHeader, bytes.end());
}

TEST(DltMessage, EncodesAVerboseLogMessageWithItsHeaders) {
  auto message = info_message();
  message.add_dlt_payload_integer(std::uint32_t{1}, 0);
  message.finish_dlt_log(5);
  // The length 0x0022 is 34: 26 header bytes, 4 of type info and 4 of value. The timestamp 0x3A98
  // is 15000 units of 0.1 ms, or 1.5 s.
  Bytes const expected{0x3D, 0x05, 0x00, 0x22, 'E',  'C',  'U',  '1',  0x01, 0x02, 0x03, 0x04,
                       0x00, 0x00, 0x3A, 0x98, 0x41, 0x01, 'A',  'P',  'P',  '1',  'C',  'T',
                       'X',  0x00, 0x43, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00};
  EXPECT_EQ(message.get_dlt_msg_buffer(), expected);
}

TEST(DltMessage, EncodesTheHeaderBytesOfLevelsAndTraceTypes) {
  Dlt_msg verbose{LogLevel::kVerbose, 0, "A", "ECU1"};
  Dlt_msg trace{TraceType::kVariable, 0, "A", "ECU1"};
  // The upper four bits hold the level, 6 here, and the lowest marks a verbose message. The trace
  // message below adds its type, 1, from bit 1 on: 0x10 + 0x02 + 0x01 = 0x13.
  EXPECT_EQ(verbose.get_dlt_msg_buffer()[16], 0x61);
  EXPECT_EQ(trace.get_dlt_msg_buffer()[16], 0x13);
  EXPECT_EQ((Header_type{1, 0, 1, 1, 1, 1}.GetEncodedInformation()), 0x3D);
  EXPECT_EQ((Msg_info{1, 0, 4}.GetEncodedInformation()), 0x41);
}

// One argument and the payload it must produce; `what` names the case in a failure.
struct Argument_case {
  char const* what;
  std::function<void(Dlt_msg&)> add;
  Bytes bytes;
};

TEST(DltMessage, EncodesEveryKindOfArgument) {
  std::uint8_t const raw[] = {0x01, 0x02};
  std::uint8_t const nine[] = {0x09};
  // Each payload starts with four bytes of type info. The integer calls' second argument is placed
  // from bit 15 on: 2 gives 0x10000, so a hex uint32 is 0x00010043, stored as 43 00 01 00. Lengths
  // of texts include the terminator, so an empty string has length 1. Names set 0x0800; numbers
  // then carry a name and a unit length, and a null unit is written as an empty text of length 1.
  std::vector<Argument_case> const cases{
      {"hex uint32",
       [](Dlt_msg& m) { m.add_dlt_payload_integer(std::uint32_t{1}, 2); },
       {0x43, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00}},
      {"hex uint8",
       [](Dlt_msg& m) { m.add_dlt_payload_integer(std::uint8_t{0xab}, 2); },
       {0x41, 0x00, 0x01, 0x00, 0xab}},
      {"bin uint8", [](Dlt_msg& m) { m.add_dlt_payload_integer(std::uint8_t{5}, 3); }, {0x41, 0x80, 0x01, 0x00, 0x05}},
      {"uint64",
       [](Dlt_msg& m) { m.add_dlt_payload_integer(std::uint64_t{2}, 0); },
       {0x44, 0x00, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0}},
      {"int16", [](Dlt_msg& m) { m.add_dlt_payload_value(std::int16_t{-2}, 0); }, {0x22, 0x00, 0x00, 0x00, 0xfe, 0xff}},
      {"float", [](Dlt_msg& m) { m.add_dlt_payload_value(1.0F, 1); }, {0x83, 0x80, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3f}},
      {"double",
       [](Dlt_msg& m) { m.add_dlt_payload_value(1.0, 1); },
       {0x84, 0x80, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}},
      {"bool", [](Dlt_msg& m) { m.add_dlt_payload_value(true, 0); }, {0x11, 0x00, 0x00, 0x00, 0x01}},
      {"string",
       [](Dlt_msg& m) { m.add_dlt_payload_string("hi", 2); },
       {0x00, 0x82, 0x00, 0x00, 0x03, 0x00, 'h', 'i', 0x00}},
      {"empty string", [](Dlt_msg& m) { m.add_dlt_payload_string("", 0); }, {0x00, 0x82, 0x00, 0x00, 0x01, 0x00, 0x00}},
      {"raw", [&](Dlt_msg& m) { m.add_dlt_payload_raw(raw, 2); }, {0x00, 0x84, 0x00, 0x00, 0x02, 0x00, 0x01, 0x02}},
      {"named uint8",
       [](Dlt_msg& m) { m.add_dlt_payload_value_attr(std::uint8_t{7}, "rpm", nullptr); },
       {0x41, 0x08, 0x00, 0x00, 0x04, 0x00, 0x01, 0x00, 'r', 'p', 'm', 0x00, 0x00, 0x07}},
      {"named int32 with unit",
       [](Dlt_msg& m) { m.add_dlt_payload_value_attr(std::int32_t{-1}, "v", "km"); },
       {0x23, 0x08, 0x00, 0x00, 0x02, 0x00, 0x03, 0x00, 'v', 0x00, 'k', 'm', 0x00, 0xff, 0xff, 0xff, 0xff}},
      {"named bool",
       [](Dlt_msg& m) { m.add_dlt_payload_bool_attr(true, "on"); },
       {0x11, 0x08, 0x00, 0x00, 0x03, 0x00, 'o', 'n', 0x00, 0x01}},
      {"named string",
       [](Dlt_msg& m) { m.add_dlt_payload_string_attr("v", 1, "n"); },
       {0x00, 0x0a, 0x00, 0x00, 0x02, 0x00, 0x02, 0x00, 'n', 0x00, 'v', 0x00}},
      {"named raw",
       [&](Dlt_msg& m) { m.add_dlt_payload_raw_attr(nine, 1, "n"); },
       {0x00, 0x0c, 0x00, 0x00, 0x01, 0x00, 0x02, 0x00, 'n', 0x00, 0x09}},
  };
  for (auto const& c : cases) {
    // A new message for each case keeps the argument count at byte 17 equal to 1.
    auto message = info_message();
    c.add(message);
    message.finish_dlt_log(0);
    EXPECT_EQ(payload(message), c.bytes) << c.what;
    EXPECT_EQ(message.get_dlt_msg_buffer()[17], 1) << c.what;
    EXPECT_EQ(message.get_dlt_msg_length(), kVerboseHeader + c.bytes.size()) << c.what;
  }
}

TEST(DltMessage, NonVerboseMessagesCarryTheMessageIdAndUntypedValues) {
  Dlt_msg message{0x01020304U, "ECU1"};
  message.finish_dlt_log(0);
  ASSERT_EQ(message.get_dlt_msg_length(), 20U);
  auto const& bytes = message.get_dlt_msg_buffer();
  // 0x3C is 0x3D without the lowest bit, which announces the extended header; the message id
  // therefore follows directly at byte 16.
  EXPECT_EQ(bytes[0], 0x3C);
  EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.end()), (Bytes{0x04, 0x03, 0x02, 0x01}));
  EXPECT_EQ(bytes[3], 20);

  std::uint8_t const raw[] = {0xaa, 0xbb};
  // A finished message can be extended and finished again. The integer goes in as its bare four
  // bytes, whereas the raw block keeps its type info and length.
  message.add_dlt_payload_integer(std::uint32_t{7}, 0);
  message.add_dlt_payload_raw(raw, 2);
  message.finish_dlt_log(1);
  auto const& longer = message.get_dlt_msg_buffer();
  EXPECT_EQ(Bytes(longer.begin() + 20, longer.end()),
            (Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x84, 0x00, 0x00, 0x02, 0x00, 0xaa, 0xbb}));
}

TEST(DltMessage, CutsLongTextsTo1390BytesWhateverTheirLength) {
  // 65536 and 65537 become 0 and 1 when reduced to 16 bits, so they show that the text is cut
  // before its length is narrowed.
  for (std::size_t const length : {std::size_t{2000}, std::size_t{65536}, std::size_t{65537}}) {
    std::string const text(length, 'x');
    auto message = info_message();
    message.add_dlt_payload_string(text.data(), text.size());
    auto const bytes = payload(message);
    ASSERT_EQ(bytes.size(), 4U + 2U + 1390U + 1U) << length;
    // The length field counts the terminator: 1390 + 1.
    EXPECT_EQ(bytes[4] | bytes[5] << 8, 1391) << length;
    EXPECT_EQ(bytes.back(), 0) << length;
  }
}

TEST(DltMessage, DropsArgumentsThatWouldBreakTheLengthOrTheCount) {
  auto counted = info_message();
  for (int i = 0; i < 300; ++i)
    counted.add_dlt_payload_integer(std::uint8_t{1}, 0);
  counted.finish_dlt_log(0);
  // The count is a single byte, so the 256th argument and those after it are dropped; each kept
  // one takes 4 + 1 bytes.
  EXPECT_EQ(counted.get_dlt_msg_buffer()[17], 255);
  EXPECT_EQ(counted.get_dlt_msg_length(), kVerboseHeader + std::size_t{255} * 5U);

  std::vector<std::uint8_t> const block(1390, 0x5a);
  auto large = info_message();
  for (int i = 0; i < 47; ++i)
    large.add_dlt_payload_raw(block.data(), 1390);
  large.add_dlt_payload_integer(std::uint8_t{1}, 0);  // would fit, but follows a dropped one
  large.finish_dlt_log(0);
  auto const& bytes = large.get_dlt_msg_buffer();
  // A block takes 4 + 2 + 1390 = 1396 bytes. With 46 of them the message has 64242 bytes; a 47th
  // would make 65638, more than the 16-bit length field can express.
  EXPECT_EQ(bytes.size(), kVerboseHeader + std::size_t{46} * 1396U);
  EXPECT_EQ(bytes[2] << 8 | bytes[3], static_cast<int>(bytes.size()));
  EXPECT_EQ(bytes[17], 46);
}

TEST(DltMessage, AFailedClockReadGivesTimestampZero) {
  test::fake_system().fail = true;
  auto message = info_message();
  message.finish_dlt_log(0);
  // The fake system is shared, so its clock must work again before another test uses it.
  test::fake_system().fail = false;
  auto const& bytes = message.get_dlt_msg_buffer();
  // Bytes 12 to 15 are the timestamp, which stays in the header as zero instead of being left out.
  EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 16), (Bytes{0, 0, 0, 0}));
}

}  // namespace
}  // namespace ara::log
