#pragma once
/// An indenting writer of XML elements: four blanks per level. Attribute values and
/// element values are escaped (& < > " ' as entities; tab, line feed and carriage return
/// as character references), and every byte that does not begin a character XML 1.0
/// allows (other control bytes, bytes that are not well-formed UTF-8, surrogates, U+FFFE
/// and U+FFFF) is written as U+FFFD, so that the document is well-formed whatever the
/// text. Names are written as given and must be XML names.

#include <cstdint>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace tovo::kiv::usage_gauge {

class Xml_writer {
 public:
  explicit Xml_writer(std::ostream& out);

  /// Indent, "<name key="value"...>", a newline when asked; one level deeper.
  void start_tag(std::string const& name, std::vector<std::pair<std::string, std::string>> const& attributes,
                 bool newline);
  /// Nothing at depth 0; else the value, indented and followed by a newline when asked.
  void put_value(std::string const& value, bool indent);
  /// One level up (never below 0), indented when asked, then "</name>" and a newline.
  void end_tag(std::string const& name, bool indent);

  /// The text as it stands in an attribute value or an element value.
  static std::string escape(std::string const& text);

 private:
  void indent();

  std::uint64_t m_depth = 0;
  std::ostream* m_out;
};

}  // namespace tovo::kiv::usage_gauge
