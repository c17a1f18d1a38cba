/*
 * Keeps context levels in an open-addressed table of packed 64-bit words, with a map behind it for
 * contexts that find no slot. Writers take the mutex and publish an entry with a single store, so
 * a concurrent lookup sees the old entry or the new one, never a mix. The base sink's registration
 * and level query rest on this table.
 */
#include "ara/log/output_base.h"

namespace ara::log {

void Context_levels::add(std::uint32_t context, LogLevel level) { put(context, level, false); }
void Context_levels::set(std::uint32_t context, LogLevel level) { put(context, level, true); }

void Context_levels::put(std::uint32_t context, LogLevel level, bool replace) {
  std::lock_guard<std::mutex> lock{mutex_};
  // The kUsed bit keeps even context 0 at level 0 nonzero, since zero marks a free slot. Context 5
  // at level 4 packs to 0x10000000504.
  std::uint64_t const entry = kUsed | std::uint64_t{context} << 8U | static_cast<std::uint8_t>(level);
  // Contexts 1000 and 1512 both start at slot 488; whichever comes second probes on to 489.
  std::size_t const start = context % kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    auto& slot = slots_[(start + i) % kSlots];
    std::uint64_t const held = slot.load(std::memory_order_relaxed);
    if (held == 0) {
      slot.store(entry, std::memory_order_release);
      return;
    }
    if ((held >> 8U & 0xFFFFFFFFU) == context) {
      // A removed context revives in its old slot, even through add.
      if (replace || (held & 0xFFU) == kRemoved) slot.store(entry, std::memory_order_release);
      return;
    }
  }
  if (replace) {
    overflow_.insert_or_assign(context, level);
  } else {
    overflow_.emplace(context, level);
  }
  // Never cleared again; until it is set, a miss in find takes no lock.
  has_overflow_.store(true, std::memory_order_release);
}

void Context_levels::remove(std::uint32_t context) {
  std::lock_guard<std::mutex> lock{mutex_};
  std::size_t const start = context % kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    auto& slot = slots_[(start + i) % kSlots];
    std::uint64_t const held = slot.load(std::memory_order_relaxed);
    if (held == 0) break;
    if ((held >> 8U & 0xFFFFFFFFU) == context) {
      // The id stays in the slot: a zero here would end later probes early and hide contexts
      // stored beyond it.
      slot.store((held & ~std::uint64_t{0xFF}) | kRemoved, std::memory_order_release);
      return;
    }
  }
  overflow_.erase(context);
}

bool Context_levels::find(std::uint32_t context, LogLevel& level) const {
  std::size_t const start = context % kSlots;
  for (std::size_t i = 0; i < kSlots; ++i) {
    std::uint64_t const held = slots_[(start + i) % kSlots].load(std::memory_order_acquire);
    if (held == 0) break;
    if ((held >> 8U & 0xFFFFFFFFU) == context) {
      if ((held & 0xFFU) == kRemoved) return false;
      level = static_cast<LogLevel>(held & 0xFFU);
      return true;
    }
  }
  if (!has_overflow_.load(std::memory_order_acquire)) return false;
  std::lock_guard<std::mutex> lock{mutex_};
  auto it = overflow_.find(context);
  if (it == overflow_.end()) return false;
  level = it->second;
  return true;
}

ORVA_FLAVOUR_NAMESPACE {
  bool OutputBase::register_context(std::uint32_t contextId, std::string const& /*idText*/,
                                    std::string const& /*description*/, LogLevel const& level) {
    levels_.add(contextId, level);
    return true;
  }

  void OutputBase::unregister_context(std::uint32_t contextId) { levels_.remove(contextId); }

  bool OutputBase::is_log_level_enabled(std::uint32_t const& contextId, LogLevel const& level) const {
    auto const asked = static_cast<std::uint8_t>(level);
    // Level 0 is never enabled, whatever is registered; a context registered at 4 passes queries
    // for 1 to 4.
    if (asked > static_cast<std::uint8_t>(LogLevel::kVerbose) || asked == 0) return false;
    LogLevel registered{};
    return levels_.find(contextId, registered) && static_cast<std::uint8_t>(registered) >= asked;
  }

  void OutputBase::set_ecu_id(std::string const& ecuId) { ecu_id_ = ecuId; }
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::log
