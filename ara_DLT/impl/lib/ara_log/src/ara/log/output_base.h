#pragma once
/// The abstract sink of the logging library, and its per-context level table.
///
/// A sink holds each open message under its stream handle from start through arguments to
/// finish. Any thread may call any operation. The level table is read without a lock
/// (contexts are registered rarely, levels are queried for every message) and changed
/// under its own mutex, separate from the message state of the derived sinks.

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "ara/core/span.h"
#include "ara/core/string_view.h"
#include "ara/log/adaptive_mutex.h"
#include "ara/log/common.h"
#include "tovo/core/flavour.h"

namespace ara::log {

/// Context id word to level, with lock-free lookups.
class Context_levels {
 public:
  /// Adds the context unless it is known; an existing entry keeps its level.
  void add(std::uint32_t context, LogLevel level);
  /// Adds the context or gives it a new level.
  void set(std::uint32_t context, LogLevel level);
  void remove(std::uint32_t context);
  /// The context's level, or false when it is unknown.
  bool find(std::uint32_t context, LogLevel& level) const;
  /// Held across a fork, so that the child finds the table whole and its lock free.
  void hold() const { mutex_.lock(); }
  void release() const { mutex_.unlock(); }
  /// Whether the context is known at `asked` or a higher number; in the usual case, where
  /// the context sits in its home slot or that slot is empty, one load decides.
  bool at_least(std::uint32_t context, std::uint8_t asked) const {
    std::uint64_t const held = slots_[context % kSlots].load(std::memory_order_acquire);
    if (held == 0) return false;
    if ((held >> 8U & 0xFFFFFFFFU) == context) {
      auto const level = static_cast<std::uint8_t>(held & 0xFFU);
      return level != kRemoved && level >= asked;
    }
    LogLevel level{};
    return find(context, level) && static_cast<std::uint8_t>(level) >= asked;
  }

 private:
  void put(std::uint32_t context, LogLevel level, bool replace);

  static constexpr std::size_t kSlots = 512;
  static constexpr std::uint64_t kUsed = std::uint64_t{1} << 40U;
  static constexpr std::uint8_t kRemoved = 0xFF;

  std::array<std::atomic<std::uint64_t>, kSlots> slots_{};
  mutable std::mutex mutex_;
  std::unordered_map<std::uint32_t, LogLevel> overflow_;
  std::atomic<bool> has_overflow_{false};
};

ORVA_FLAVOUR_NAMESPACE {
  class OutputBase {
   public:
    using Span_bytes = core::Span<core::Byte const>;

    OutputBase() = default;
    OutputBase(OutputBase const&) = delete;
    OutputBase& operator=(OutputBase const&) = delete;
    virtual ~OutputBase() = default;

    virtual bool register_app(std::string const& appId, std::string const& description) = 0;
    virtual bool register_context(std::uint32_t contextId, std::string const& idText, std::string const& description,
                                  LogLevel const& level);
    virtual void unregister_context(std::uint32_t contextId);
    virtual bool is_log_level_enabled(std::uint32_t const& contextId, LogLevel const& level) const;
    virtual bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) = 0;
    virtual bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) = 0;
    virtual bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level,
                                   std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) = 0;
    virtual bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type,
                                   std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) = 0;
    virtual bool is_logstream_enabled(std::uint32_t const& handle) = 0;
    virtual void log_finish(std::uint32_t const& handle) = 0;
    virtual void log_bool(std::uint32_t const& handle, bool const& value) = 0;
    virtual void log_uint8(std::uint32_t const& handle, std::uint8_t const& value) = 0;
    virtual void log_uint16(std::uint32_t const& handle, std::uint16_t const& value) = 0;
    virtual void log_uint32(std::uint32_t const& handle, std::uint32_t const& value) = 0;
    virtual void log_uint64(std::uint32_t const& handle, std::uint64_t const& value) = 0;
    virtual void log_int8(std::uint32_t const& handle, std::int8_t const& value) = 0;
    virtual void log_int16(std::uint32_t const& handle, std::int16_t const& value) = 0;
    virtual void log_int32(std::uint32_t const& handle, std::int32_t const& value) = 0;
    virtual void log_int64(std::uint32_t const& handle, std::int64_t const& value) = 0;
    virtual void log_float(std::uint32_t const& handle, float const& value) = 0;
    virtual void log_double(std::uint32_t const& handle, double const& value) = 0;
    virtual void log_utf8_string(std::uint32_t const& handle, char const* value) = 0;
    virtual void log_rawbuffer(std::uint32_t const& handle, void const* data, std::uint16_t size) = 0;
    virtual void log_hex8(std::uint32_t const& handle, std::uint8_t const& value) = 0;
    virtual void log_hex16(std::uint32_t const& handle, std::uint16_t const& value) = 0;
    virtual void log_hex32(std::uint32_t const& handle, std::uint32_t const& value) = 0;
    virtual void log_hex64(std::uint32_t const& handle, std::uint64_t const& value) = 0;
    virtual void log_bin8(std::uint32_t const& handle, std::uint8_t const& value) = 0;
    virtual void log_bin16(std::uint32_t const& handle, std::uint16_t const& value) = 0;
    virtual void log_stringview(std::uint32_t const& handle, core::StringView const& value) = 0;
    virtual void log_spanbyte(std::uint32_t const& handle, Span_bytes value) = 0;
    virtual void log_bool_attr(std::uint32_t const& handle, bool const& value, char const* name) = 0;
    virtual void log_uint8_attr(std::uint32_t const& handle, std::uint8_t const& value, char const* name,
                                char const* unit) = 0;
    virtual void log_uint16_attr(std::uint32_t const& handle, std::uint16_t const& value, char const* name,
                                 char const* unit) = 0;
    virtual void log_uint32_attr(std::uint32_t const& handle, std::uint32_t const& value, char const* name,
                                 char const* unit) = 0;
    virtual void log_uint64_attr(std::uint32_t const& handle, std::uint64_t const& value, char const* name,
                                 char const* unit) = 0;
    virtual void log_int8_attr(std::uint32_t const& handle, std::int8_t const& value, char const* name,
                               char const* unit) = 0;
    virtual void log_int16_attr(std::uint32_t const& handle, std::int16_t const& value, char const* name,
                                char const* unit) = 0;
    virtual void log_int32_attr(std::uint32_t const& handle, std::int32_t const& value, char const* name,
                                char const* unit) = 0;
    virtual void log_int64_attr(std::uint32_t const& handle, std::int64_t const& value, char const* name,
                                char const* unit) = 0;
    virtual void log_float_attr(std::uint32_t const& handle, float const& value, char const* name,
                                char const* unit) = 0;
    virtual void log_double_attr(std::uint32_t const& handle, double const& value, char const* name,
                                 char const* unit) = 0;
    virtual void log_utf8_string_attr(std::uint32_t const& handle, char const* value, char const* name) = 0;
    virtual void log_stringview_attr(std::uint32_t const& handle, core::StringView const& value, char const* name) = 0;
    virtual void log_spanbyte_attr(std::uint32_t const& handle, Span_bytes const& value, char const* name) = 0;
    virtual void set_ecu_id(std::string const& ecuId);
    virtual void set_app_identifier(std::string const& appId) = 0;
    virtual void init() = 0;
    virtual bool init_file(std::string path) = 0;
    virtual bool enable_local_print() = 0;
    virtual void disable_remote() = 0;

    std::string const& ecu_id() const noexcept { return ecu_id_; }
    /// The level at which this sink's own table holds the context; false when it does not.
    bool registered_level(std::uint32_t contextId, LogLevel& level) const { return levels_.find(contextId, level); }
    /// Takes the level table's lock before a fork and gives it back after it, in both
    /// processes; a derived sink holds its own state with it.
    void hold_levels() const { levels_.hold(); }
    void release_levels() const { levels_.release(); }

   private:
    Context_levels levels_;
    std::string ecu_id_{"ECU1"};
  };
}  // ORVA_FLAVOUR_NAMESPACE

/// The open messages of a sink, keyed by stream handle.
///
/// A handle names one message of one stream, so the message is used by that stream's
/// thread alone, or by the thread it was handed to: a slot is claimed at the start with one
/// compare-and-swap, found by its handle with plain loads, and given back by one store
/// after the finish. No lock is taken on the way; the claim and the release order the
/// message's memory between the streams that use a slot one after the other. A handle
/// lives in one of the few slots after its home slot; when all of those are taken, its
/// message goes to a map under a lock. Finished messages keep their storage for the next.
template <class Message>
class Open_messages {
 public:
  /// Opens a message under the handle: `make()` gives a new one, `reset(message)` starts a
  /// kept one again. A handle that already holds a message keeps it.
  template <class Make, class Reset>
  void start(std::uint32_t handle, Make&& make, Reset&& reset) {
    if (find(handle) != nullptr) return;
    std::uint64_t const key = kUsed | handle;
    for (std::size_t i = 0; i < kWindow; ++i) {
      Slot& slot = slots_[(home(handle) + i) % kSlots];
      std::uint64_t free = 0;
      if (slot.key.load(std::memory_order_relaxed) == 0 &&
          slot.key.compare_exchange_strong(free, key, std::memory_order_acquire, std::memory_order_relaxed)) {
        try {
          if (slot.message.has_value()) {
            reset(*slot.message);
          } else {
            slot.message.emplace(make());
          }
        } catch (...) {
          slot.message.reset();
          slot.key.store(0, std::memory_order_release);
          throw;
        }
        return;
      }
    }
    std::lock_guard<Adaptive_mutex> lock{overflow_mutex_};
    overflow_.emplace(handle, make());
    overflow_count_.fetch_add(1, std::memory_order_release);
  }

  bool contains(std::uint32_t handle) { return find(handle) != nullptr; }

  /// Held across a fork with the sink's own lock.
  void hold() { overflow_mutex_.lock(); }
  void release() { overflow_mutex_.unlock(); }

  /// Drops the handle's message without finishing it.
  void withdraw(std::uint32_t handle) {
    finish(handle, [](Message& /*message*/) {});
  }

  /// Runs `use(message)` when the handle has a message.
  template <class Use>
  void with(std::uint32_t handle, Use&& use) {
    if (Message* message = find(handle)) use(*message);
  }

  /// Runs `finish(message)` on the handle's message, then gives its slot back, also when
  /// `finish` throws.
  template <class Finish>
  void finish(std::uint32_t handle, Finish&& done) {
    if (Slot* slot = slot_of(handle)) {
      struct Release {
        Slot& slot;
        ~Release() { slot.key.store(0, std::memory_order_release); }
      } const release{*slot};
      done(*slot->message);
      return;
    }
    if (overflow_count_.load(std::memory_order_acquire) == 0) return;
    std::lock_guard<Adaptive_mutex> lock{overflow_mutex_};
    auto node = overflow_.extract(handle);
    if (node.empty()) return;
    overflow_count_.fetch_sub(1, std::memory_order_relaxed);
    done(node.mapped());
  }

 private:
  static constexpr std::size_t kSlots = 64;
  static constexpr std::size_t kWindow = 8;
  static constexpr std::uint64_t kUsed = std::uint64_t{1} << 32U;
  struct alignas(64) Slot {
    std::atomic<std::uint64_t> key{0};  // 0 free, else kUsed | handle
    std::optional<Message> message;
  };

  static std::size_t home(std::uint32_t handle) noexcept { return (handle ^ (handle >> 16U)) % kSlots; }

  Slot* slot_of(std::uint32_t handle) noexcept {
    std::uint64_t const key = kUsed | handle;
    for (std::size_t i = 0; i < kWindow; ++i) {
      Slot& slot = slots_[(home(handle) + i) % kSlots];
      if (slot.key.load(std::memory_order_acquire) == key) return &slot;
    }
    return nullptr;
  }

  Message* find(std::uint32_t handle) {
    if (Slot* slot = slot_of(handle)) return &*slot->message;
    if (overflow_count_.load(std::memory_order_acquire) == 0) return nullptr;
    // A message in the map is reached only by its own stream, so it may be used after
    // the lock is released: nobody else erases or moves it meanwhile.
    std::lock_guard<Adaptive_mutex> lock{overflow_mutex_};
    auto it = overflow_.find(handle);
    return it == overflow_.end() ? nullptr : &it->second;
  }

  std::array<Slot, kSlots> slots_{};
  Adaptive_mutex overflow_mutex_;
  std::map<std::uint32_t, Message> overflow_;
  std::atomic<std::size_t> overflow_count_{0};
};

}  // namespace ara::log
