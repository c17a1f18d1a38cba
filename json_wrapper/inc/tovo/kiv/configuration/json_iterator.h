/*
 * Adapts a library iterator, held by value, to the abstract interface, so that callers move,
 * compare and read it without naming the library's type.
 */
#pragma once
/// The mutable iterator: one nlohmann::json iterator (container and position).

#include <nlohmann/json.hpp>

#include "tovo/kiv/configuration/json_iterator_intf.h"

namespace tovo::kiv::configuration {

class Json_iterator final : public Json_iterator_intf {
 public:
  explicit Json_iterator(nlohmann::json::iterator it) noexcept : it_{std::move(it)} {}

  std::unique_ptr<Json_node_intf> value() const override;
  std::string key() const override;
  Iterator increment_pos_return(std::size_t offset) const override;
  Iterator increment_pos_inside(std::size_t offset) override;
  Iterator pre_increment() override;
  Iterator post_increment() override;
  Iterator pre_decrement() override;
  Iterator post_decrement() override;
  bool is_equal(Json_iterator_intf const& other) const override;

  // Refers to the member itself: the reference dies with this object and shows its later moves.
  // Copy the iterator to keep a position.
  nlohmann::json::iterator const& library_iterator() const noexcept { return it_; }

 private:
  nlohmann::json::iterator it_;
};

}  // namespace tovo::kiv::configuration
