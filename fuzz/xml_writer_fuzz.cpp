// Any text written as an attribute value or an element value comes out escaped: no markup
// character survives, and every '&' opens one of the five entities.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "tovo/kiv/usage_gauge/xml_writer.h"

namespace {
bool well_escaped(std::string const& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char const c = text[i];
    if (c == '<' || c == '>' || c == '"' || c == '\'') return false;
    if (c == '&') {
      bool known = false;
      for (char const* entity : {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"}) {
        known = known || text.compare(i, std::string(entity).size(), entity) == 0;
      }
      if (!known) return false;
    }
  }
  return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  std::string const text(reinterpret_cast<char const*>(data), size);
  std::ostringstream out;
  tovo::kiv::usage_gauge::Xml_writer writer(out);
  writer.start_tag("v", {{"k", text}}, false);
  writer.put_value(text, false);
  writer.end_tag("v", false);
  std::string const written = out.str();
  std::string const prefix = "<v k=\"";
  std::string const suffix = "</v>\n";
  if (written.compare(0, prefix.size(), prefix) != 0) std::abort();
  std::size_t const close = written.find("\">", prefix.size());
  if (close == std::string::npos) std::abort();
  std::string const attribute = written.substr(prefix.size(), close - prefix.size());
  std::string const value = written.substr(close + 2, written.size() - close - 2 - suffix.size());
  if (!well_escaped(attribute) || !well_escaped(value) || attribute != value) std::abort();
  return 0;
}
