// Any text through the JSON wrapper's parser, then a scripted walk of lookups, reads and
// edits within defined use: only the root and the current node are held, so no edit can
// leave them stale. Nothing may escape but the two exceptions of contains(path), and the
// sentinel must stay discarded. Dumps with any indent and indent character must keep the
// one-blank layout, only wider and in that character, and read back as the same value;
// the parsed text dumps as nlohmann::json dumps it wherever the library's own indentation
// suffices.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tovo/kiv/configuration/json_wrapper.h"

namespace cfg = tovo::kiv::configuration;

namespace {
// Creating lookups grow arrays up to the index: keep indices small, as defined use does,
// so that memory exhaustion stays out of the run.
bool has_small_indices(std::string const& path) {
  std::size_t digits = 0;
  for (char c : path) {
    digits = c >= '0' && c <= '9' ? digits + 1 : 0;
    if (digits > 2) return false;
  }
  return true;
}

// The widest indent a dump may take: well past nlohmann::json's 512 and 1024 characters.
constexpr int widest_indent = 1100;
// Dumps that would grow beyond this many bytes are left out, to keep memory bounded.
constexpr std::size_t largest_dump = std::size_t{8} << 20;

struct Line {
  std::size_t depth;
  std::string content;
};

// The lines of a dump with an indent of one blank: each starts with one blank per level,
// and no content starts with a blank.
std::vector<Line> lines_of(std::string const& text) {
  std::vector<Line> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::size_t const depth = std::min(text.find_first_not_of(' ', start), end) - start;
    lines.push_back({depth, text.substr(start + depth, end - start - depth)});
    start = end + 1;
  }
  return lines;
}

std::string widened(std::vector<Line> const& lines, int indent, char indent_char) {
  std::string text;
  for (auto const& line : lines) {
    if (&line != &lines.front()) text += '\n';
    text.append(line.depth * static_cast<std::size_t>(indent), indent_char);
    text += line.content;
  }
  return text;
}

std::size_t deepest(std::vector<Line> const& lines) {
  std::size_t depth = 0;
  for (auto const& line : lines)
    depth = std::max(depth, line.depth);
  return depth;
}

bool is_json_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void check_dump(cfg::Json_node_intf const& node, int indent, char indent_char, bool ensure_ascii) {
  std::string const compact = node.dump(-1, ' ', ensure_ascii);
  std::string const narrow = node.dump(1, ' ', ensure_ascii);
  if (compact.empty() != narrow.empty()) __builtin_trap();
  if (indent < 0) {
    if (node.dump(indent, indent_char, ensure_ascii) != compact) __builtin_trap();
    return;
  }
  if (narrow.empty()) {
    if (!node.dump(indent, indent_char, ensure_ascii).empty()) __builtin_trap();
    return;
  }
  auto const lines = lines_of(narrow);
  std::size_t blanks = 0;
  for (auto const& line : lines)
    blanks += line.depth;
  if (narrow.size() + blanks * static_cast<std::size_t>(indent) > largest_dump) return;
  std::string const wide = node.dump(indent, indent_char, ensure_ascii);
  if (wide != widened(lines, indent, indent_char)) __builtin_trap();
  if (is_json_blank(indent_char) && !node.is_discarded()) {
    auto const read_back = cfg::parse(wide.cbegin(), wide.cend());
    // A value nested deeper than the parser accepts reads back as null.
    if (!read_back->get()->is_null() && read_back->get()->dump(-1, ' ', ensure_ascii) != compact) __builtin_trap();
  }
}

// Against nlohmann::json itself, where its indentation stays within its first 512 characters.
void check_dump_against_library(cfg::Json_node_intf const& root, std::string const& text, int indent, char indent_char,
                                bool ensure_ascii) {
  auto const reference = nlohmann::json::parse(text, nullptr, false);
  if (reference.is_discarded() || indent < 0) return;
  std::string expected;
  try {
    if (reference.dump(-1, ' ', false) != root.dump(-1, ' ', false)) return;
    if (deepest(lines_of(root.dump(1, ' ', false))) * static_cast<std::size_t>(indent) > 512) return;
    expected = reference.dump(indent, indent_char, ensure_ascii);
  } catch (nlohmann::json::type_error const&) {
  }
  if (root.dump(indent, indent_char, ensure_ascii) != expected) __builtin_trap();
}

void walk(cfg::Json_node_intf& node) {
  auto end = node.end();
  std::size_t steps = 0;
  for (auto it = node.begin(); !it->is_equal(*end) && steps < 64; it->pre_increment(), ++steps) {
    static_cast<void>(it->key());
    static_cast<void>(it->value()->dump(-1, ' ', false));
  }
  auto const_end = node.cend();
  for (auto it = node.cbegin(); !it->is_equal(*const_end) && steps < 128; it->pre_increment(), ++steps) {
    static_cast<void>(it->value()->get_string());
  }
}

// One scripted operation on `current`, which it may move to another node of `document`.
void step(FuzzedDataProvider& input, cfg::Json_intf& document, cfg::Json_node_intf const& root,
          std::unique_ptr<cfg::Json_node_intf>& current) {
  std::string const word = input.ConsumeRandomLengthString(16);
  std::size_t const index = input.ConsumeIntegralInRange<std::size_t>(0, 16);
  cfg::Json_path const path{word};
  switch (input.ConsumeIntegralInRange(0, 17)) {
    case 0:
      current = current->at(word);
      break;
    case 1:
      current = current->at(index);
      break;
    case 2:
      current = current->at(path);
      break;
    case 3:
      current = current->get_value(word);
      break;
    case 4:
      current = current->get_value(index);
      break;
    case 5:
      if (has_small_indices(word)) current = current->get_value(path);
      break;
    case 6:
      try {
        static_cast<void>(current->contains(path));
      } catch (nlohmann::json::parse_error const&) {
      } catch (nlohmann::json::out_of_range const&) {
      }
      break;
    case 7:
      static_cast<void>(current->erase(word));
      break;
    case 8:
      current->erase(index);
      break;
    case 9:
      current->set_value(word);
      break;
    case 10:
      current->set_value(static_cast<int>(index) - 8);
      break;
    case 11: {
      std::istringstream stream{word};
      current->set_json(stream);
      break;
    }
    case 12:
      check_dump(*current, input.ConsumeIntegralInRange(-2, widest_indent), input.ConsumeIntegral<char>(),
                 input.ConsumeBool());
      break;
    case 13:
      static_cast<void>(current->is_equal(root));
      static_cast<void>(current->contains(root));
      break;
    case 14:
      static_cast<void>(current->value(word, 1));
      static_cast<void>(current->value(path, 1.5));
      static_cast<void>(current->value(path, word));
      static_cast<void>(current->get_integer() + current->get_short() + current->get_float());
      break;
    case 15:
      walk(*current);
      break;
    case 16: {
      auto found = current->find(word);
      if (!found->is_equal(*current->end())) static_cast<void>(current->erase(*found));
      break;
    }
    default:
      current = document.get();
      break;
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size) {
  FuzzedDataProvider input{data, size};
  std::string const text = input.ConsumeRandomLengthString(4096);
  auto document = input.ConsumeBool() ? cfg::parse(text.cbegin(), text.cend()) : [&text] {
    std::istringstream stream{text};
    return cfg::parse(stream);
  }();
  auto root = document->get();
  auto current = document->get();
  check_dump_against_library(*root, text, input.ConsumeIntegralInRange(-1, 512), input.ConsumeIntegral<char>(),
                             input.ConsumeBool());

  while (input.remaining_bytes() > 0) {
    step(input, *document, *root, current);
    if (!cfg::discarded_json.is_discarded()) __builtin_trap();
  }
  static_cast<void>(root->dump(-1, ' ', true));
  return 0;
}
