// Any text through the JSON wrapper's parser, then a scripted walk of lookups, reads and
// edits within defined use: only the root and the current node are held, so no edit can
// leave them stale. Nothing may escape but the two exceptions of contains(path), and the
// sentinel must stay discarded.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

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
      static_cast<void>(current->dump(static_cast<int>(index) - 1, ' ', input.ConsumeBool()));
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

  while (input.remaining_bytes() > 0) {
    step(input, *document, *root, current);
    if (!cfg::discarded_json.is_discarded()) __builtin_trap();
  }
  static_cast<void>(root->dump(-1, ' ', true));
  return 0;
}
