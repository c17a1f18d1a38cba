#include "tovo/kiv/ipc/common/final_action.h"

namespace tovo::kiv::ipc::common {

Final_action::~Final_action() {
  std::function<void()> action = std::exchange(m_action, nullptr);
  if (!action) return;
  try {
    action();
  } catch (...) {  // NOLINT(bugprone-empty-catch): a guard never lets its action's failure escape
  }
}

}  // namespace tovo::kiv::ipc::common
