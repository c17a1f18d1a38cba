#pragma once
/// The read-only iterator: one nlohmann::json const iterator (container and position).

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json_iterator_const_intf.h"
#include "tovo/kiv/configuration/json_iterator_intf.h"

namespace tovo::kiv::configuration {

class Json_iterator_const final : public Json_iterator_const_intf {
 public:
  explicit Json_iterator_const(nlohmann::json::const_iterator it) noexcept : it_{std::move(it)} {}
  /// Stands where `other` stands, over the same value; a mutable iterator converts to it.
  Json_iterator_const(Json_iterator_intf const& other);

  Iterator increment_pos_return(std::size_t offset) const override;
  Iterator increment_pos_inside(std::size_t offset) override;
  Iterator pre_increment() override;
  Iterator post_increment() override;
  Iterator pre_decrement() override;
  Iterator post_decrement() override;
  bool is_equal(Json_iterator_const_intf const& other) const override;
  std::unique_ptr<Json_node_const_intf> value() const override;
  std::string key() const override;

  nlohmann::json::const_iterator const& library_iterator() const noexcept { return it_; }

 private:
  nlohmann::json::const_iterator it_;
};

}  // namespace tovo::kiv::configuration
