// Any sequence of arguments in a DLT message: the finished record always decodes to
// exactly its own length, with as many arguments as its header counts.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ara/log/dlt_msg.h"

namespace {

// Turns the fuzz input into a script: the first byte picks a verbose or non-verbose message, and
// each round of the loop reads a name, an operation and its values and offers the message one
// argument. Once the message is finished, its length field is compared with the buffer, and
// check_verbose() re-reads a verbose record argument by argument. Input hands out zeros and empty
// texts when the bytes run out, so a round cut short still completes.
class Input {
 public:
  Input(std::uint8_t const* data, std::size_t size) : data_{data}, size_{size} {}
  bool empty() const { return at_ >= size_; }
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t u16() { return static_cast<std::uint16_t>(byte() | byte() << 8U); }
  std::string text() {
    std::size_t const n = std::min<std::size_t>(u16(), size_ - std::min(at_, size_));
    std::string t(reinterpret_cast<char const*>(data_ + at_), n);
    at_ += n;
    return t;
  }

 private:
  std::uint8_t const* data_;
  std::size_t size_;
  std::size_t at_{0};
};

std::size_t read16(std::vector<std::uint8_t> const& b, std::size_t at) {
  if (at + 2 > b.size()) __builtin_trap();
  // Low byte first: 0x2C, 0x01 reads as 300.
  return static_cast<std::size_t>(b[at] | b[at + 1] << 8U);
}

/// Walks the verbose payload; traps on anything that does not fit.
void check_verbose(std::vector<std::uint8_t> const& b) {
  std::size_t at = 26;
  std::size_t count = 0;
  while (at < b.size()) {
    if (at + 4 > b.size()) __builtin_trap();
    std::uint32_t info = 0;
    std::memcpy(&info, b.data() + at, 4);
    at += 4;
    bool const named = (info & 0x800U) != 0;
    std::size_t const tyle = info & 0xFU;
    std::size_t const width = tyle == 1 ? 1 : tyle == 2 ? 2 : tyle == 3 ? 4 : 8;
    if ((info & 0x10U) != 0) {
      if (named) at += 2 + read16(b, at);
      at += 1;
    } else if ((info & 0xE0U) != 0) {
      if (named) {
        // Both lengths stand before both texts: name 3, unit 2 and a four-byte value take 4 + 3 +
        // 2 + 4 = 13 bytes.
        std::size_t const name = read16(b, at);
        std::size_t const unit = read16(b, at + 2);
        at += 4 + name + unit;
      }
      at += width;
    } else if ((info & 0x600U) != 0) {
      // The data length comes first but the data last, after the optional name: length 5 with a
      // name of 3 takes 2 + 2 + 3 + 5 = 12 bytes.
      std::size_t const length = read16(b, at);
      at += 2;
      if (named) at += 2 + read16(b, at);
      at += length;
    } else {
      __builtin_trap();
    }
    ++count;
  }
  // A last argument that claims more bytes than remain leaves at past the end and is caught here.
  // The count is one byte, so a record holding more than 255 arguments would trap too.
  if (at != b.size() || count != b[17]) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  Input in{data, size};
  bool const verbose = (in.byte() & 1U) != 0;
  ara::log::Dlt_msg message = verbose ? ara::log::Dlt_msg{ara::log::LogLevel::kInfo, 0x585443U, "APP1", "ECU1"}
                                      : ara::log::Dlt_msg{0x01020304U, "ECU1"};
  std::vector<std::uint8_t> const block(70000, 0x5a);
  while (!in.empty()) {
    std::string const name = in.text();
    // An empty text becomes a null name, so the attribute calls are tried without one as well.
    char const* n = name.empty() ? nullptr : name.c_str();
    switch (in.byte() % 10) {
      case 0:
        message.add_dlt_payload_integer(std::uint32_t{in.u16()}, in.byte() % 4);
        break;
      case 1:
        message.add_dlt_payload_value(static_cast<std::int64_t>(in.u16()), 0);
        break;
      case 2:
        message.add_dlt_payload_value(in.byte() != 0, 0);
        break;
      case 3:
        message.add_dlt_payload_value(1.5, 1);
        break;
      case 4:
        message.add_dlt_payload_string(block.data() == nullptr ? "" : reinterpret_cast<char const*>(block.data()),
                                       in.u16() * 2UL);
        break;
      case 5:
        message.add_dlt_payload_raw(block.data(), in.u16());
        break;
      case 6:
        message.add_dlt_payload_value_attr(std::uint8_t{in.byte()}, n, n);
        break;
      case 7:
        message.add_dlt_payload_bool_attr(true, n);
        break;
      case 8:
        message.add_dlt_payload_string_attr(name.c_str(), name.size(), n);
        break;
      default:
        message.add_dlt_payload_raw_attr(block.data(), in.u16(), n);
        break;
    }
  }
  message.finish_dlt_log(in.byte());
  auto const& bytes = message.get_dlt_msg_buffer();
  // The record's own length is stored high byte first, unlike the lengths read16() reads.
  if (bytes.size() > 65535 || static_cast<std::size_t>(bytes[2] << 8U | bytes[3]) != bytes.size()) __builtin_trap();
  if (verbose) check_verbose(bytes);
  return 0;
}
