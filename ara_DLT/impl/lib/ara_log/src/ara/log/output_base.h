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

   private:
    Context_levels levels_;
    std::string ecu_id_{"ECU1"};
  };
}  // ORVA_FLAVOUR_NAMESPACE

/// A family of open messages keyed by stream handle, in shards with a lock each, so that
/// threads filling their own messages rarely wait for each other. Finished entries keep
/// their storage for the next message.
template <class Message>
class Open_messages {
 public:
  /// Opens a message under the handle: `make()` gives a new one, `reset(message)` starts a
  /// kept one again. A handle that already holds a message keeps it.
  template <class Make, class Reset>
  void start(std::uint32_t handle, Make&& make, Reset&& reset) {
    auto& shard = shard_of(handle);
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    if (shard.open.count(handle) != 0) return;
    if (shard.spare.empty()) {
      shard.open.emplace(handle, make());
    } else {
      auto node = std::move(shard.spare.back());
      shard.spare.pop_back();
      reset(node.mapped());
      node.key() = handle;
      shard.open.insert(std::move(node));
    }
  }

  bool contains(std::uint32_t handle) {
    auto& shard = shard_of(handle);
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    return shard.open.count(handle) != 0;
  }

  /// Runs `use(message)` under the shard's lock when the handle has a message.
  template <class Use>
  void with(std::uint32_t handle, Use&& use) {
    auto& shard = shard_of(handle);
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    auto it = shard.open.find(handle);
    if (it != shard.open.end()) use(it->second);
  }

  /// Takes the handle's message out, runs `finish(message)` on it and keeps its storage.
  template <class Finish>
  void finish(std::uint32_t handle, Finish&& done) {
    auto& shard = shard_of(handle);
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    auto node = shard.open.extract(handle);
    if (node.empty()) return;
    done(node.mapped());
    if (shard.spare.size() < kSpares) shard.spare.push_back(std::move(node));
  }

 private:
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kSpares = 8;
  using Map = std::map<std::uint32_t, Message>;
  struct alignas(64) Shard {
    Adaptive_mutex mutex;
    Map open;
    std::vector<typename Map::node_type> spare;
  };

  Shard& shard_of(std::uint32_t handle) noexcept { return shards_[(handle ^ (handle >> 16U)) % kShards]; }

  std::array<Shard, kShards> shards_;
};

}  // namespace ara::log
