/*
 * Implements the OutputBase interface as readable text, keeping the message under construction in
 * a map from handle to line. Callers start a handle, add arguments and finish it; the finish
 * passes the complete line to log_finish_print, the one point a derived class overrides to send
 * lines elsewhere. One mutex guards all the state declared here, and a pair of methods holds it
 * across a fork.
 */
#pragma once
/// The console sink: one text line per open message, written whole to standard output at
/// finish, numbered by a counter that wraps from 255 to 0. The finish holds the sink's
/// mutex through the write, so lines of one console sink never interleave.

#include <mutex>
#include <string>

#include "ara/log/output_base.h"

namespace ara::log {

/// The number format of LogDataFormat.
enum class ConsoleFormat : std::uint8_t { kDecimal = 0, kBinary = 1, kHexadecimal = 2 };

ORVA_FLAVOUR_NAMESPACE {
  class OutputConsole : public OutputBase {
   public:
    // Sets the application id for messages started from now on; the description is ignored and the
    // result is always true.
    bool register_app(std::string const& appId, std::string const& description) override;
    // Starting a handle that is still open discards its old text. The level is only printed, not
    // used to filter, and the result is always true.
    bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) override;
    bool log_start(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) override;
    // As log_start, with message id and name as the first text in the bracket; nonVerbose makes no
    // difference to the output.
    bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level,
                           std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) override;
    bool log_start_modeled(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type,
                           std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose) override;
    bool is_logstream_enabled(std::uint32_t const& handle) override;
    // Ends the handle's life: further arguments for it are dropped until the next start.
    void log_finish(std::uint32_t const& handle) override;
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
    // Prints the bytes as one run of hex digits in memory order; null data or a size of zero adds
    // nothing.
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
    // For all the numeric forms, a null name or a null unit is left out of the line and the value
    // is still printed.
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
    // Does nothing in this sink; the printed id comes from register_app.
    void set_app_identifier(std::string const& appId) override;
    void init() override;
    // Ignores the path and reports success, since the lines go to standard output.
    bool init_file(std::string path) override;
    bool enable_local_print() override;
    void disable_remote() override;

    /// Writes a finished line and a newline to standard output; a derived sink may send
    /// lines elsewhere.
    virtual void log_finish_print(std::string const& line);

    /// Stops printing: later finishes discard their lines. For the end of the process.
    void close();
    /// Drops the handle's line unprinted; for a start that another sink refused.
    void withdraw(std::uint32_t handle);

    /// Takes the sink's locks before a fork; release_after_fork gives them back.
    void hold_for_fork() {
      // A fork copies the mutex as it stands. Held by the forking thread, it cannot be left locked
      // in the child by a thread that does not exist there. Until the release this thread must not
      // log here, as the mutex is not recursive.
      mutex_.lock();
      hold_levels();
    }
    void release_after_fork() {
      // Releases in the reverse order of hold_for_fork. Parent and child each own a copy of the
      // locks, so both have to call this.
      release_levels();
      mutex_.unlock();
    }

   protected:
    // This helper and the ones after it that take a handle lock mutex_ themselves, so they must
    // not be called with it held.
    void AddHeader(std::uint32_t const& handle, std::uint32_t const& contextId);
    void AddLogLevel(std::uint32_t const& handle, LogLevel const& level);
    void AddTraceStatus(std::uint32_t const& handle, TraceType const& type);
    void AddMsgIdAndName(std::uint32_t const& handle, std::uint32_t const& messageId, std::string const& name);
    // The exception among the helpers: it expects the caller to hold mutex_, because it advances
    // counter_.
    void AddMsgTimeFields(std::string& line);
    void AddArgNameAttr(std::uint32_t const& handle, char const* name);
    void AddArgUnitAttr(std::uint32_t const& handle, char const* unit);
    // The body is in the source file, so a derived class elsewhere cannot instantiate it for
    // further types.
    template <class T>
    void LogDataFormat(std::uint32_t const& handle, T const& value, ConsoleFormat format, bool first, bool last);

   private:
    void append(std::uint32_t handle, std::string const& text);
    template <class T>
    void log_number_attr(std::uint32_t const& handle, T const& value, char const* name, char const* unit);

    std::string app_id_;
    // The 8-bit type does the wrapping. A wider one would run past 255 and outgrow the three-digit
    // column.
    std::uint8_t counter_{0};
    // Only close() sets it, and nothing sets it back.
    bool closed_{false};
    // Guards app_id_, counter_, closed_ and lines_.
    std::mutex mutex_;
    // A handle has an entry exactly while its message is open.
    std::map<std::uint32_t, std::string> lines_;
  };
}  // ORVA_FLAVOUR_NAMESPACE

}  // namespace ara::log
