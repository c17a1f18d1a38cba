#pragma once
/// An indenting writer of XML elements: four blanks per level. Attribute values and
/// element values are escaped (& < > " '); names are written as given.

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

  static std::string escape(std::string const& text);

 private:
  void indent();

  std::uint64_t m_depth = 0;
  std::ostream* m_out;
};

}  // namespace tovo::kiv::usage_gauge
