#pragma once
/// Runs a function once, when destroyed; an exception it throws is dropped. Move-only: a
/// moved-from guard runs nothing. Shared through a std::shared_ptr it becomes a counting
/// guard whose function runs when the last owner lets go.

#include <functional>
#include <utility>

namespace tovo::kiv::ipc::common {

class Final_action {
 public:
  explicit Final_action(std::function<void()> action) noexcept : m_action{std::move(action)} {}
  Final_action(Final_action&& other) noexcept : m_action{std::exchange(other.m_action, nullptr)} {}
  Final_action& operator=(Final_action&&) = delete;
  Final_action(Final_action const&) = delete;
  Final_action& operator=(Final_action const&) = delete;
  ~Final_action();

 private:
  std::function<void()> m_action;
};

}  // namespace tovo::kiv::ipc::common
