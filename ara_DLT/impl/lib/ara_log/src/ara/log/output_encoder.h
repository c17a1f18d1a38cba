#pragma once
/// The base of the sinks that emit DLT messages: one Dlt_msg per open stream, made at the
/// start, filled by the arguments, finished and emitted by the derived sink.
///
/// Open messages lie in slots that their streams claim and find without a lock, so that
/// threads filling their own messages do not wait for each other; the sink mutex serialises
/// the emissions, so the message counter and the order of emission agree. The application
/// id is set while logging starts, before any message, and read without a lock afterwards.

#include <mutex>
#include <string>

#include "ara/log/dlt_msg.h"
#include "ara/log/output_base.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class OutputEncoder : public OutputBase {
   public:
    bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) override;
    bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) override;
    bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level,
                           std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) override;
    bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type,
                           std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) override;
    bool is_logstream_enabled(std::uint32_t const& handle) override;
    void log_bool(std::uint32_t const& handle, bool const& value) override;
    void log_uint8(std::uint32_t const& handle, std::uint8_t const& value) override;
    void log_uint16(std::uint32_t const& handle, std::uint16_t const& value) override;
    void log_uint32(std::uint32_t const& handle, std::uint32_t const& value) override;
    void log_uint64(std::uint32_t const& handle, std::uint64_t const& value) override;
    void log_int8(std::uint32_t const& handle, std::int8_t const& value) override;
    void log_int16(std::uint32_t const& handle, std::int16_t const& value) override;
    void log_int32(std::uint32_t const& handle, std::int32_t const& value) override;
    void log_int64(std::uint32_t const& handle, std::int64_t const& value) override;
    void log_float(std::uint32_t const& handle, float const& value) override;
    void log_double(std::uint32_t const& handle, double const& value) override;
    void log_utf8_string(std::uint32_t const& handle, char const* value) override;
    void log_rawbuffer(std::uint32_t const& handle, void const* data, std::uint16_t size) override;
    void log_hex8(std::uint32_t const& handle, std::uint8_t const& value) override;
    void log_hex16(std::uint32_t const& handle, std::uint16_t const& value) override;
    void log_hex32(std::uint32_t const& handle, std::uint32_t const& value) override;
    void log_hex64(std::uint32_t const& handle, std::uint64_t const& value) override;
    void log_bin8(std::uint32_t const& handle, std::uint8_t const& value) override;
    void log_bin16(std::uint32_t const& handle, std::uint16_t const& value) override;
    void log_stringview(std::uint32_t const& handle, core::StringView const& value) override;
    void log_spanbyte(std::uint32_t const& handle, Span_bytes value) override;
    void log_bool_attr(std::uint32_t const& handle, bool const& value, char const* name) override;
    void log_uint8_attr(std::uint32_t const& handle, std::uint8_t const& value, char const* name,
                        char const* unit) override;
    void log_uint16_attr(std::uint32_t const& handle, std::uint16_t const& value, char const* name,
                         char const* unit) override;
    void log_uint32_attr(std::uint32_t const& handle, std::uint32_t const& value, char const* name,
                         char const* unit) override;
    void log_uint64_attr(std::uint32_t const& handle, std::uint64_t const& value, char const* name,
                         char const* unit) override;
    void log_int8_attr(std::uint32_t const& handle, std::int8_t const& value, char const* name,
                       char const* unit) override;
    void log_int16_attr(std::uint32_t const& handle, std::int16_t const& value, char const* name,
                        char const* unit) override;
    void log_int32_attr(std::uint32_t const& handle, std::int32_t const& value, char const* name,
                        char const* unit) override;
    void log_int64_attr(std::uint32_t const& handle, std::int64_t const& value, char const* name,
                        char const* unit) override;
    void log_float_attr(std::uint32_t const& handle, float const& value, char const* name, char const* unit) override;
    void log_double_attr(std::uint32_t const& handle, double const& value, char const* name, char const* unit) override;
    void log_utf8_string_attr(std::uint32_t const& handle, char const* value, char const* name) override;
    void log_stringview_attr(std::uint32_t const& handle, core::StringView const& value, char const* name) override;
    void log_spanbyte_attr(std::uint32_t const& handle, Span_bytes const& value, char const* name) override;

    /// Drops the handle's message unfinished; for a start that another sink refused.
    void withdraw(std::uint32_t handle) { messages_.withdraw(handle); }

    /// Takes every lock of the sink before a fork, so that no thread is inside it while the
    /// process is copied; release_after_fork gives them back, in parent and child.
    void hold_for_fork() {
      messages_.hold();
      mutex_.lock();
      hold_levels();
    }
    void release_after_fork() {
      release_levels();
      mutex_.unlock();
      messages_.release();
    }

   protected:
    /// Finishes the handle's message with the next counter value and hands its bytes to
    /// `emit`, under the sink mutex; nothing happens without a message.
    template <class Emit>
    void finish_and_emit(std::uint32_t handle, Emit&& emit) {
      messages_.finish(handle, [&](Dlt_msg& message) {
        std::lock_guard<Adaptive_mutex> lock{mutex_};
        message.finish_dlt_log(counter_);
        ++counter_;
        emit(message);
      });
    }

    Adaptive_mutex& sink_mutex() noexcept { return mutex_; }
    void set_app_id(std::string const& appId) {
      std::lock_guard<Adaptive_mutex> lock{mutex_};
      app_id_ = appId;
    }
    /// With the sink mutex already held.
    void set_app_id_locked(std::string const& appId) { app_id_ = appId; }

   private:
    bool start_non_verbose(std::uint32_t handle, std::uint32_t messageId);
    template <class Add>
    void add(std::uint32_t handle, Add&& add) {
      messages_.with(handle, add);
    }

    std::string app_id_;
    std::uint8_t counter_{0};
    Adaptive_mutex mutex_;
    Open_messages<Dlt_msg> messages_;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
