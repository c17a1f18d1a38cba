#pragma once

#include <cstdint>
#include <limits>

#include "tovo/core/flavour.h"

namespace tovo::kiv::ipc::qnxmp {
ORVA_FLAVOUR_NAMESPACE {
  // The ids of a wrapper's channels and senders: from 1 to the largest int32, then around
  // again, passing over every id that is still held, so that no reply or pulse reaches a later
  // holder. Some id must be free.
  class Channel_ids {
   public:
    explicit Channel_ids(std::uint32_t next = 0) noexcept : m_next{next} {}

    template <class Held>
    std::int32_t draw(Held const& held) noexcept {
      constexpr auto largest = static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max());
      for (;;) {
        auto const id = static_cast<std::int32_t>(m_next++ % largest + 1);
        if (!held(id)) return id;
      }
    }

   private:
    std::uint32_t m_next;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::kiv::ipc::qnxmp
