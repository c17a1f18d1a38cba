#pragma once
/// Between the logging interface and the sinks: every registration, level query, start,
/// argument and finish goes to the sinks in the order they were made, and the forced-level
/// table overrides the level of named contexts.
///
/// Sinks are added only while logging starts, under the manager's start lock; any thread
/// may use the adapter meanwhile, since the list is published sink by sink. Sinks of a
/// failed start are withdrawn from the list and kept until the end of the process, so a
/// thread still holding one never touches freed memory.

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "ara/log/config.h"
#include "ara/log/output_base.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  class OutputConsole;
  class OutputFile;
  class OutputMurnel;

  class OutputAdapter {
   public:
    using Span_bytes = OutputBase::Span_bytes;

    OutputAdapter() = default;
    OutputAdapter(OutputAdapter const&) = delete;
    OutputAdapter& operator=(OutputAdapter const&) = delete;
    ~OutputAdapter();

    void CreateConsole();
    void CreateFile(std::string& path);
    void CreateMurnel();
    void CreateLogcat();
    /// Adds a sink of the caller's; for tests and for sinks of other kinds.
    void AddSink(std::unique_ptr<OutputBase> sink);
    void SetAppIdentifier(std::string const& id);
    void SetEcuId(std::string const& ecuId);
    void Init();
    bool InitFile(std::string const& path);
    bool EnableLocalPrint();
    void DisableRemote();
    Level_table& GetLogLevelList() noexcept { return forced_levels_; }

    /// The number of sinks in use; a later Discard(n) withdraws the sinks added after it.
    std::size_t SinkCount() const noexcept { return count_.load(std::memory_order_acquire); }
    /// Withdraws the sinks added after the first `keep`; a withdrawn relay sink leaves the
    /// relay running.
    void Discard(std::size_t keep);
    /// Ends output at process exit: files are written out and closed, the relay is told
    /// once; the sinks stay in place and discard what still arrives.
    void Close();

    /// Around a fork: the registration lock, then, once the caller holds the finish lock,
    /// every lock of the library's own sinks; released in the opposite order, in parent
    /// and child.
    void HoldRegistrationForFork();
    void ReleaseRegistrationAfterFork();
    void HoldSinksForFork();
    void ReleaseSinksAfterFork();
    /// In the child, with the sinks held: files are reopened at their next write.
    void AfterForkInChild() noexcept;

    bool RegisterApp(std::string const& id, std::string const& description);
    bool RegisterContext(std::uint32_t const& contextId, std::string const& idText, std::string const& description,
                         LogLevel const& level);
    void UnregisterContext(std::uint32_t const& contextId);
    /// While every sink decides from its own level table, one lookup in the table of the
    /// highest level that any sink holds for each context answers.
    bool IsLogLevelEnabled(std::uint32_t const& contextId, LogLevel const& level) const {
      auto const asked = static_cast<std::uint8_t>(level);
      if (!sinks_decide_.load(std::memory_order_acquire)) {
        return asked != 0 && asked <= static_cast<std::uint8_t>(LogLevel::kVerbose) &&
               wanted_.at_least(contextId, asked);
      }
      return ask_sinks(contextId, level);
    }
    bool LogStart(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level);
    bool LogStart(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type);
    bool LogStartModeled(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level,
                         std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose);
    bool LogStartModeled(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type,
                         std::uint32_t const& messageId, std::string const& name, bool const& nonVerbose);
    void LogFinish(std::uint32_t const& handle);

    void LogBool(std::uint32_t const& h, bool const& v);
    void LogUint8(std::uint32_t const& h, std::uint8_t const& v);
    void LogUint16(std::uint32_t const& h, std::uint16_t const& v);
    void LogUint32(std::uint32_t const& h, std::uint32_t const& v);
    void LogUint64(std::uint32_t const& h, std::uint64_t const& v);
    void LogInt8(std::uint32_t const& h, std::int8_t const& v);
    void LogInt16(std::uint32_t const& h, std::int16_t const& v);
    void LogInt32(std::uint32_t const& h, std::int32_t const& v);
    void LogInt64(std::uint32_t const& h, std::int64_t const& v);
    void LogFloat(std::uint32_t const& h, float const& v);
    void LogDouble(std::uint32_t const& h, double const& v);
    void LogUtf8String(std::uint32_t const& h, char const* v);
    void LogRawbuffer(std::uint32_t const& h, void const* data, std::uint16_t size);
    void LogSpanByte(std::uint32_t const& h, Span_bytes v);
    void LogHex8(std::uint32_t const& h, std::uint8_t const& v);
    void LogHex16(std::uint32_t const& h, std::uint16_t const& v);
    void LogHex32(std::uint32_t const& h, std::uint32_t const& v);
    void LogHex64(std::uint32_t const& h, std::uint64_t const& v);
    void LogBin8(std::uint32_t const& h, std::uint8_t const& v);
    void LogBin16(std::uint32_t const& h, std::uint16_t const& v);
    void LogStringview(std::uint32_t const& h, core::StringView const& v);
    void LogBoolAttr(std::uint32_t const& h, bool const& v, char const* name);
    void LogUint8Attr(std::uint32_t const& h, std::uint8_t const& v, char const* name, char const* unit);
    void LogUint16Attr(std::uint32_t const& h, std::uint16_t const& v, char const* name, char const* unit);
    void LogUint32Attr(std::uint32_t const& h, std::uint32_t const& v, char const* name, char const* unit);
    void LogUint64Attr(std::uint32_t const& h, std::uint64_t const& v, char const* name, char const* unit);
    void LogInt8Attr(std::uint32_t const& h, std::int8_t const& v, char const* name, char const* unit);
    void LogInt16Attr(std::uint32_t const& h, std::int16_t const& v, char const* name, char const* unit);
    void LogInt32Attr(std::uint32_t const& h, std::int32_t const& v, char const* name, char const* unit);
    void LogInt64Attr(std::uint32_t const& h, std::int64_t const& v, char const* name, char const* unit);
    void LogFloatAttr(std::uint32_t const& h, float const& v, char const* name, char const* unit);
    void LogDoubleAttr(std::uint32_t const& h, double const& v, char const* name, char const* unit);
    void LogUtf8StringAttr(std::uint32_t const& h, char const* v, char const* name);
    void LogStringviewAttr(std::uint32_t const& h, core::StringView const& v, char const* name);
    void LogSpanByteAttr(std::uint32_t const& h, Span_bytes const& v, char const* name);

   private:
    static constexpr std::size_t kMaxSinks = 8;

    /// Hands an argument or a finish to every sink: each looks its message up once and
    /// ignores a handle that it does not hold, which spares a second lookup per call. A
    /// sink that fails (no memory for a longer line) loses that argument or message alone.
    template <class Call>
    void to_sinks(Call&& call) noexcept {
      std::size_t const n = SinkCount();
      for (std::size_t i = 0; i < n; ++i) {
        try {
          call(*sinks_[i].load(std::memory_order_acquire));
        } catch (...) {  // NOLINT(bugprone-empty-catch): the message is cut, logging goes on
        }
      }
    }
    /// Opens the message with `start(sink)` in each sink in order. When one refuses or
    /// fails, the sinks before it drop the message again, so that no sink keeps a message
    /// under a handle that goes back to the pool.
    template <class Start>
    bool start_in_sinks(std::uint32_t handle, Start&& start) noexcept {
      std::size_t const n = SinkCount();
      for (std::size_t i = 0; i < n; ++i) {
        bool started = false;
        try {
          started = start(*sinks_[i].load(std::memory_order_acquire));
        } catch (...) {  // NOLINT(bugprone-empty-catch): counts as a refusal
        }
        if (!started) {
          withdraw(handle, i + 1);
          return false;
        }
      }
      return true;
    }
    /// Drops the handle's message in the first `count` sinks.
    void withdraw(std::uint32_t handle, std::size_t count) noexcept;
    template <class Call>
    void to_all(Call&& call) {
      std::size_t const n = SinkCount();
      for (std::size_t i = 0; i < n; ++i)
        call(*sinks_[i].load(std::memory_order_acquire));
    }
    void add(std::unique_ptr<OutputBase> sink);
    bool ask_sinks(std::uint32_t contextId, LogLevel level) const;
    /// Notes in `wanted_` the highest level at which a sink's table holds the context.
    void note_wanted(std::uint32_t contextId);

    Level_table forced_levels_;
    /// Registrations and unregistrations run one at a time, so that `wanted_` ends with what
    /// the sinks hold, whichever of two calls for one context comes last.
    std::mutex registration_mutex_;
    Context_levels wanted_;
    /// Set once a sink that answers level queries itself (the relay, a caller's sink) is
    /// added; from then on every query asks the sinks.
    std::atomic<bool> sinks_decide_{false};
    std::array<std::atomic<OutputBase*>, kMaxSinks> sinks_{};
    std::atomic<std::size_t> count_{0};
    std::vector<std::unique_ptr<OutputBase>> owned_;
    std::vector<OutputFile*> files_;
    std::vector<OutputConsole*> consoles_;
    OutputMurnel* relay_{nullptr};
    bool relay_created_{false};
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
