#include "json_access.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <utility>

namespace tovo::kiv::configuration::detail {

// type() hands the library's kind through unchanged.
static_assert(static_cast<int>(value_t::object) == static_cast<int>(json::value_t::object) &&
              static_cast<int>(value_t::binary) == static_cast<int>(json::value_t::binary) &&
              static_cast<int>(value_t::discarded) == static_cast<int>(json::value_t::discarded));

// The library iterator's container member.
struct Iterator_container {
  friend json* json::iterator::*member_of(Iterator_container);
};
struct Const_iterator_container {
  friend json const* json::const_iterator::*member_of(Const_iterator_container);
};
template struct Private_member<Iterator_container, json * json::iterator::*, &json::iterator::m_object>;
template struct Private_member<Const_iterator_container, json const * json::const_iterator::*,
                               &json::const_iterator::m_object>;

namespace {
bool all_digits(std::string const& token) {
  return std::all_of(token.begin(), token.end(), [](char c) { return c >= '0' && c <= '9'; });
}
}  // namespace

json* container_of(json::iterator const& it) { return it.*member_of(Iterator_container{}); }
json const* container_of(json::const_iterator const& it) { return it.*member_of(Const_iterator_container{}); }

std::optional<std::vector<std::string>> split_path(std::string const& text) {
  std::vector<std::string> tokens;
  if (text.empty()) return tokens;
  if (text.front() != '/') return std::nullopt;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '/') {
      tokens.emplace_back();
    } else if (c == '~') {
      if (i + 1 == text.size() || (text[i + 1] != '0' && text[i + 1] != '1')) return std::nullopt;
      tokens.back().push_back(text[++i] == '0' ? '~' : '/');
    } else {
      tokens.back().push_back(c);
    }
  }
  return tokens;
}

bool is_index_form(std::string const& token) {
  return !token.empty() && all_digits(token) && (token == "0" || token.front() != '0');
}

std::optional<std::size_t> index_of(std::string const& token) {
  if (!is_index_form(token)) return std::nullopt;
  errno = 0;
  unsigned long long value = std::strtoull(token.c_str(), nullptr, 10);
  if (errno == ERANGE || value >= std::numeric_limits<std::size_t>::max()) return std::nullopt;
  return static_cast<std::size_t>(value);
}

std::size_t max_array_size() { return json::array_t{}.max_size(); }

bool probe(json const& root, std::string const& path) {
  json::json_pointer const checked{path};  // raises the library's parse error when malformed
  static_cast<void>(checked);
  auto const tokens = split_path(path);
  json const* v = &root;
  for (auto const& token : *tokens) {
    if (v->is_array()) {
      if (!is_index_form(token)) return false;
      auto index = index_of(token);
      if (!index) {
        throw json::out_of_range::create(410, "array index " + token + " exceeds size_type", nullptr);
      }
      v = element(*v, *index);
    } else {
      v = member(*v, token);
    }
    if (v == nullptr) return false;
  }
  return true;
}

json* member_creating(json& v, std::string const& key) {
  if (!v.is_null() && !v.is_object()) return nullptr;
  if (v.is_null()) {
    // Built aside: the library would mark the null an object before it has memory for one.
    json::object_t members;
    members.emplace(key, nullptr);
    v = std::move(members);
  }
  return &v[key];
}

json* element_creating(json& v, std::size_t index) {
  if ((!v.is_null() && !v.is_array()) || index >= max_array_size()) return nullptr;
  if (v.is_null()) {
    // Grown aside, so that an allocation failure leaves the null as it was.
    json::array_t elements(index + 1);
    v = std::move(elements);
  }
  return &v[index];
}

namespace {
/// One creating step: null becomes the container that `token` asks for, a missing member
/// is inserted as null, an array grows to the index or, for "-", by one element.
json* step_creating(json& v, std::string const& token) {
  if (v.is_null()) v = token == "-" || all_digits(token) ? json::array() : json::object();
  if (v.is_object()) return &v[token];
  if (!v.is_array()) return nullptr;
  if (token == "-") {
    v.push_back(nullptr);
    return &v.back();
  }
  auto index = index_of(token);
  return index ? element_creating(v, *index) : nullptr;
}

/// What `token` names in `v` without creating it, or null.
json* existing(json& v, std::string const& token) {
  if (v.is_array()) {
    auto index = token == "-" ? std::nullopt : index_of(token);
    return index ? element(v, *index) : nullptr;
  }
  return member(v, token);
}
}  // namespace

// What is missing is built aside and attached to the document in one step, so a failure
// on the way, bad_alloc too, leaves the document as it was. Moving a value keeps the
// addresses of what it holds.
json* walk_creating(json& root, std::string const& path) {
  auto tokens = split_path(path);
  if (!tokens || tokens->size() > max_json_depth) return nullptr;
  json* v = &root;
  auto token = tokens->cbegin();
  for (; token != tokens->cend(); ++token) {
    json* next = existing(*v, *token);
    if (next == nullptr) break;
    v = next;
  }
  if (token == tokens->cend()) return v;

  json tail;
  Partial_result const tail_goes{tail};  // whole or in part, when not attached
  json* leaf = nullptr;                  // inside the tail; null while the tail is the leaf itself
  for (auto rest = std::next(token); rest != tokens->cend(); ++rest) {
    leaf = step_creating(leaf == nullptr ? tail : *leaf, *rest);
    if (leaf == nullptr) return nullptr;
  }
  json grown;
  json& target = v->is_null() ? grown : *v;
  json* slot = step_creating(target, *token);
  if (slot == nullptr) return nullptr;
  *slot = std::move(tail);
  if (&target == &grown) *v = std::move(grown);
  return leaf == nullptr ? slot : leaf;
}

std::optional<double> to_double(json const& v) {
  if (!v.is_number()) return std::nullopt;
  return v.get<double>();
}

std::optional<float> to_float(json const& v) {
  if (v.is_boolean()) return v.get<bool>() ? 1.0F : 0.0F;
  if (!v.is_number()) return std::nullopt;
  double d = v.get<double>();
  constexpr double largest = std::numeric_limits<float>::max();
  if (d > largest) return std::numeric_limits<float>::max();
  if (d < -largest) return std::numeric_limits<float>::lowest();
  return static_cast<float>(d);
}

std::optional<std::string> to_string(json const& v) {
  if (!v.is_string()) return std::nullopt;
  return v.get_ref<std::string const&>();
}

std::optional<bool> to_bool(json const& v) {
  if (!v.is_boolean()) return std::nullopt;
  return v.get<bool>();
}

namespace {
bool numbers_equal(json const& a, json const& b) {
  using kind = json::value_t;
  if (a.is_number_float() || b.is_number_float()) return a.get<double>() == b.get<double>();
  if (a.type() == b.type()) return a == b;
  // One signed, one unsigned: the library would compare them after a wrapping cast.
  auto const& signed_one = a.type() == kind::number_integer ? a : b;
  auto const& unsigned_one = a.type() == kind::number_integer ? b : a;
  auto s = signed_one.get<std::int64_t>();
  return s >= 0 && static_cast<std::uint64_t>(s) == unsigned_one.get<std::uint64_t>();
}
}  // namespace

namespace {
using Pairs = std::vector<std::pair<json const*, json const*>>;

/// Compares a and b but for what their members or elements hold; those pairs are added
/// to `pending`.
bool shallow_equal(json const& a, json const& b, Pairs& pending) {
  if (a.is_discarded() || b.is_discarded()) return false;
  if (a.is_number() && b.is_number()) return numbers_equal(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    auto const& x = a.get_ref<json::object_t const&>();
    auto const& y = b.get_ref<json::object_t const&>();
    if (x.size() != y.size()) return false;
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j) {
      if (i->first != j->first) return false;
      pending.emplace_back(&i->second, &j->second);
    }
    return true;
  }
  if (a.is_array()) {
    auto const& x = a.get_ref<json::array_t const&>();
    auto const& y = b.get_ref<json::array_t const&>();
    if (x.size() != y.size()) return false;
    for (std::size_t i = 0; i < x.size(); ++i)
      pending.emplace_back(&x[i], &y[i]);
    return true;
  }
  return a == b;  // null, string, boolean, binary
}
}  // namespace

// Without recursion: a document may be nested deeper than any stack.
bool deep_equal(json const& a, json const& b) {
  Pairs pending;
  if (!shallow_equal(a, b, pending)) return false;
  while (!pending.empty()) {
    auto const [x, y] = pending.back();
    pending.pop_back();
    if (!shallow_equal(*x, *y, pending)) return false;
  }
  return true;
}

bool names_member(json const& v, value_t name_kind, std::string const& name) {
  return name_kind == value_t::string && member(v, name) != nullptr;
}

}  // namespace tovo::kiv::configuration::detail
