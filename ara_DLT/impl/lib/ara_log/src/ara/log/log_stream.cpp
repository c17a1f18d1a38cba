#include "ara/log/log_stream.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <string>
#include <unordered_set>
#include <vector>

#include "ara/log/config.h"
#include "ara/log/immortal.h"
#include "ara/log/log_manager.h"
#include "ara/log/log_stream_forward.h"
#include "ara/log/logger.h"
#include "ara/log/stream_handles.h"

namespace ara::log {
namespace {

/// The handles of live streams, in shards of a few slots each, so that threads drawing
/// handles rarely wait for each other. A handle is added under its shard's lock, which
/// keeps two streams from taking the same value at once, and given back by one store: only
/// its own stream releases it. A shard whose slots are all taken keeps further handles in a
/// set under the same lock. The finish mutex serialises the finishing of messages by
/// destructors, process-wide.
class Live_handles {
 public:
  /// Inserts the handle unless a live stream holds it; 0 is never a handle.
  bool insert(std::uint32_t handle) {
    auto& shard = shard_of(handle);
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    std::atomic<std::uint32_t>* free = nullptr;
    for (auto& slot : shard.slots) {
      // Acquires what the stream that gave the value back did before: its finish released
      // its slots in the sinks, which the next holder of the value must see free.
      std::uint32_t const held = slot.load(std::memory_order_acquire);
      if (held == handle) return false;
      if (held == 0 && free == nullptr) free = &slot;
    }
    if (shard.spilled.load(std::memory_order_relaxed) != 0 && shard.more.count(handle) != 0) return false;
    if (free != nullptr) {
      free->store(handle, std::memory_order_relaxed);
    } else {
      shard.more.insert(handle);
      shard.spilled.fetch_add(1, std::memory_order_relaxed);
    }
    return true;
  }

  void erase(std::uint32_t handle) {
    auto& shard = shard_of(handle);
    for (auto& slot : shard.slots) {
      if (slot.load(std::memory_order_relaxed) == handle) {
        slot.store(0, std::memory_order_release);
        return;
      }
    }
    if (shard.spilled.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard<Adaptive_mutex> lock{shard.mutex};
    if (shard.more.erase(handle) != 0) shard.spilled.fetch_sub(1, std::memory_order_relaxed);
  }

  /// Around a fork: the finish lock, then every shard's.
  void hold() noexcept {
    finish_mutex.lock();
    for (auto& shard : shards_)
      shard.mutex.lock();
  }
  void release() noexcept {
    for (auto& shard : shards_)
      shard.mutex.unlock();
    finish_mutex.unlock();
  }

  Adaptive_mutex finish_mutex;

 private:
  static constexpr std::size_t kShards = 16;
  static constexpr std::size_t kSlots = 8;
  struct alignas(64) Shard {
    Adaptive_mutex mutex;
    std::array<std::atomic<std::uint32_t>, kSlots> slots{};
    std::atomic<std::size_t> spilled{0};
    std::unordered_set<std::uint32_t> more;
  };
  Shard& shard_of(std::uint32_t handle) noexcept { return shards_[(handle ^ (handle >> 16U)) % kShards]; }

  std::array<Shard, kShards> shards_;
};

Live_handles& live_handles() noexcept {
  static Immortal<Live_handles> live;
  return live.get();
}

/// How many threads have seeded their generator.
std::atomic<std::uint64_t> seeded{0};

/// Each thread draws from a generator of its own, so that threads do not contend for one
/// state. The seed is mixed from a count of the threads and the generator's address, with
/// no lock: random() takes a lock of the C library, which a child forked while another
/// thread held it finds taken for ever, at the first stream of its thread.
struct Thread_random {
  Thread_random() noexcept {
    std::uint64_t seed = (seeded.fetch_add(1, std::memory_order_relaxed) + 1) * 0x9E3779B97F4A7C15ULL;
    seed ^= static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(this));
    seed = (seed ^ (seed >> 30U)) * 0xBF58476D1CE4E5B9ULL;
    seed = (seed ^ (seed >> 27U)) * 0x94D049BB133111EBULL;
    ::initstate_r(static_cast<std::uint32_t>(seed ^ (seed >> 31U)), state, sizeof state, &data);
  }
  std::uint32_t next() noexcept {
    std::int32_t value = 0;
    ::random_r(&data, &value);
    return static_cast<std::uint32_t>(value);
  }
  char state[64]{};
  random_data data{};
};

LogStreamHelperImpl default_helper;

}  // namespace

LogStreamHelperInterface* LogStreamHelper = &default_helper;

std::uint32_t LogStreamHelperImpl::get_random_handle() {
  thread_local Thread_random generator;
  return generator.next();
}

ORVA_FLAVOUR_NAMESPACE {
  // In the flavour's namespace: a second flavour in the process has handles of its own.
  Adaptive_mutex& stream_handle_mutex() noexcept { return live_handles().finish_mutex; }
  void hold_stream_handles() noexcept { live_handles().hold(); }
  void release_stream_handles() noexcept { live_handles().release(); }

  void LogStream::GenerateStreamHandle() noexcept {
    auto& live = live_handles();
    try {
      for (;;) {
        std::uint32_t const candidate = LogStreamHelper->get_random_handle();
        if (candidate != 0 && live.insert(candidate)) {
          handle = candidate;
          return;
        }
      }
    } catch (std::exception const&) {
      handle = 0;  // no memory for the set: the stream stays without a message
    }
  }

  LogStream::LogStream(LogStream && other) noexcept
      : active{other.active},
        handle{other.handle},
        contextId{other.contextId},
        level{other.level},
        registered{other.registered}
#if ORVA_FLAVOUR_20_11
        ,
        empty{other.empty},
        modeled{other.modeled}
#endif
  {
    other.active = false;
    other.handle = 0;
  }

  void LogStream::Finish() noexcept {
    auto& live = live_handles();
    if (active) {
      std::lock_guard<Adaptive_mutex> lock{live.finish_mutex};
      adapter().LogFinish(handle);
    }
    live.erase(handle);
  }

  void LogStream::Flush() noexcept {
    if (active) adapter().LogFinish(handle);
    if (adapter().IsLogLevelEnabled(contextId, level)) {
      if (handle == 0) GenerateStreamHandle();
      active = handle != 0 && adapter().LogStart(contextId, handle, level);
      MarkFresh();
    } else {
      active = false;
    }
  }

  LogStream& LogStream::Put(bool v) noexcept { return Forward(&OutputAdapter::LogBool, v); }
  LogStream& LogStream::Put(std::uint8_t v) noexcept { return Forward(&OutputAdapter::LogUint8, v); }
  LogStream& LogStream::Put(std::uint16_t v) noexcept { return Forward(&OutputAdapter::LogUint16, v); }
  LogStream& LogStream::Put(std::uint32_t v) noexcept { return Forward(&OutputAdapter::LogUint32, v); }
  LogStream& LogStream::Put(std::uint64_t v) noexcept { return Forward(&OutputAdapter::LogUint64, v); }
  LogStream& LogStream::Put(std::int8_t v) noexcept { return Forward(&OutputAdapter::LogInt8, v); }
  LogStream& LogStream::Put(std::int16_t v) noexcept { return Forward(&OutputAdapter::LogInt16, v); }
  LogStream& LogStream::Put(std::int32_t v) noexcept { return Forward(&OutputAdapter::LogInt32, v); }
  LogStream& LogStream::Put(std::int64_t v) noexcept { return Forward(&OutputAdapter::LogInt64, v); }
  LogStream& LogStream::Put(float v) noexcept { return Forward(&OutputAdapter::LogFloat, v); }
  LogStream& LogStream::Put(double v) noexcept { return Forward(&OutputAdapter::LogDouble, v); }
  LogStream& LogStream::Put(LogHex8 const& v) noexcept { return Forward(&OutputAdapter::LogHex8, v.value); }
  LogStream& LogStream::Put(LogHex16 const& v) noexcept { return Forward(&OutputAdapter::LogHex16, v.value); }
  LogStream& LogStream::Put(LogHex32 const& v) noexcept { return Forward(&OutputAdapter::LogHex32, v.value); }
  LogStream& LogStream::Put(LogHex64 const& v) noexcept { return Forward(&OutputAdapter::LogHex64, v.value); }
  LogStream& LogStream::Put(LogBin8 const& v) noexcept { return Forward(&OutputAdapter::LogBin8, v.value); }
  LogStream& LogStream::Put(LogBin16 const& v) noexcept { return Forward(&OutputAdapter::LogBin16, v.value); }

  LogStream& LogStream::Put(char const* v) noexcept {
    return v == nullptr ? *this : Forward(&OutputAdapter::LogUtf8String, v);
  }
  LogStream& LogStream::Put(core::StringView v) noexcept {
    return v.data() == nullptr ? *this : Forward(&OutputAdapter::LogStringview, v);
  }
  LogStream& LogStream::Put(LogRawBuffer const& v) noexcept {
    return Forward(&OutputAdapter::LogRawbuffer, v.buffer, v.size);
  }

  LogStream& operator<<(LogStream& out, LogLevel value) noexcept {
    static constexpr std::array<char const*, 7> kNames{"Off", "Fatal", "Error", "Warn", "Info", "Debug", "Verbose"};
    return out << kNames[static_cast<std::uint8_t>(DltValidateLogLevel(value))];
  }

  LogStream& operator<<(LogStream& out, tovo::core::Error_code const& value) noexcept {
    try {
      std::string const text = DltValidateString(value.Domain().Name(), 255) + " : " + std::to_string(value.Value());
      return out << text.c_str();
    } catch (std::exception const&) {
      return out;
    }
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
