/*
 * Streams elements straight to the output, with the depth as the only state kept between calls.
 * start_tag raises the depth and end_tag lowers it, and indentation follows from it. Open names
 * are not remembered, so callers must pair the tags themselves. Values pass through escape, which
 * copies, replaces or expands the text piece by piece.
 */
#include "tovo/kiv/usage_gauge/xml_writer.h"

#include <cstddef>

namespace tovo::kiv::usage_gauge {

Xml_writer::Xml_writer(std::ostream& out) : m_out(&out) {}

namespace {
constexpr char replacement[] = "\xEF\xBF\xBD";  // U+FFFD

// The length of the well-formed UTF-8 sequence at `at` when it encodes a character above
// U+007F that XML 1.0 allows; 0 for anything else.
std::size_t allowed_sequence_length(std::string const& text, std::size_t at) {
  // Reads past the end yield 0, which no continuation range admits, so a sequence cut off by the
  // end of the text is rejected.
  auto byte = [&](std::size_t offset) -> unsigned {
    return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0U;
  };
  unsigned const lead = byte(0);
  std::size_t length = 0;
  char32_t code = 0;
  unsigned low = 0x80;  // the range of the second byte; every later one is 80 to BF
  unsigned high = 0xBF;
  // C0 and C1 could only begin overlong forms, and 80 to BF are continuation bytes, so none of
  // them can lead.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code = lead & 0x1FU;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code = lead & 0x0FU;
    low = lead == 0xE0 ? 0xA0 : low;    // no overlong forms
    high = lead == 0xED ? 0x9F : high;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code = lead & 0x07U;
    low = lead == 0xF0 ? 0x90 : low;
    high = lead == 0xF4 ? 0x8F : high;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  for (std::size_t offset = 1; offset < length; ++offset) {
    unsigned const next = byte(offset);
    if (next < (offset == 1 ? low : 0x80U) || next > (offset == 1 ? high : 0xBFU)) return 0;
    // Each later byte adds six bits: E2 82 AC goes from 2 to 0x82 to 0x20AC.
    code = (code << 6U) | (next & 0x3FU);
  }
  return code == 0xFFFE || code == 0xFFFF ? 0 : length;
}
}  // namespace

std::string Xml_writer::escape(std::string const& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    char const c = text[at];
    switch (c) {
      case '&':
        escaped += "&amp;";
        break;
      case '<':
        escaped += "&lt;";
        break;
      case '>':
        escaped += "&gt;";
        break;
      case '"':
        escaped += "&quot;";
        break;
      case '\'':
        escaped += "&apos;";
        break;
      // References keep them as they are in attribute values too, which a parser would
      // otherwise turn into blanks.
      case '\t':
        escaped += "&#9;";
        break;
      case '\n':
        escaped += "&#10;";
        break;
      case '\r':
        escaped += "&#13;";
        break;
      default:
        // The casts matter where char is signed: bytes from 0x80 up would compare as negative.
        if (static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x80) {
          escaped += c;
        } else if (std::size_t const length = allowed_sequence_length(text, at)) {
          escaped.append(text, at, length);
          at += length;
          // The whole sequence is already consumed, so the increment below the switch must be
          // skipped.
          continue;
        } else {
          // Only one byte is consumed here, so EF BF BE (U+FFFE) becomes three replacement
          // characters.
          escaped += replacement;
        }
    }
    ++at;
  }
  return escaped;
}

void Xml_writer::indent() {
  for (std::uint64_t level = 0; level < m_depth; ++level)
    *m_out << "    ";
}

void Xml_writer::start_tag(std::string const& name, std::vector<std::pair<std::string, std::string>> const& attributes,
                           bool newline) {
  indent();
  *m_out << '<' << name;
  for (auto const& [key, value] : attributes)
    *m_out << ' ' << key << "=\"" << escape(value) << '"';
  *m_out << '>';
  if (newline) *m_out << '\n';
  // Raised after the tag is written, so the tag stands at its parent's level and its content one
  // deeper.
  ++m_depth;
}

void Xml_writer::put_value(std::string const& value, bool indent_value) {
  if (m_depth == 0) return;
  // Written without padding, since added blanks would become part of the element's text.
  if (!indent_value) {
    *m_out << escape(value);
    return;
  }
  indent();
  *m_out << escape(value) << '\n';
}

void Xml_writer::end_tag(std::string const& name, bool indent_tag) {
  // Lowered before indenting, so the end tag lines up with its start tag. At 0 the unsigned depth
  // would wrap and indent would loop almost without end.
  if (m_depth > 0) --m_depth;
  if (indent_tag) indent();
  *m_out << "</" << name << ">\n";
}

}  // namespace tovo::kiv::usage_gauge
