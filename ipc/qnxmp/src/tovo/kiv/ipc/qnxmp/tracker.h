#pragma once
// The counting guard that the technology, its acceptors and its initiators keep on those
// who depend on them: a shared Final_action that fulfils a promise when its last copy goes.

#include <memory>

#include "tovo/core/flavour.h"
#include "tovo/core/promise.h"
#include "tovo/kiv/ipc/common/final_action.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  /// A tracker that fulfils `released` when its last copy is released.
  inline std::shared_ptr<common::Final_action> make_tracker(
      std::shared_ptr<tovo::core::Promise<void>> const& released) {
    return std::make_shared<common::Final_action>([released] { released->set_void_value(); });
  }

  /// Lets go of the owner's copy of `tracker` and waits, without limit, until every other
  /// copy is gone. Never throws.
  inline void release_and_wait(std::shared_ptr<common::Final_action> & tracker,
                               tovo::core::Promise<void> & released) noexcept {
    tracker.reset();
    common::Final_action const wait{[&released] { released.get_future().wait(); }};
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
