/*
 * Spreads each logging call over a list of sinks: file, console, relay and those a caller adds. A
 * message is known by its handle: LogStart opens it in the sinks that want its level, the argument
 * calls append to it and LogFinish ends it. The list is a fixed array of atomic pointers with a
 * count, read by logging threads without a lock, and owned_ keeps a sink alive even after Discard
 * has taken it off the list. Registration runs under registration_mutex_ and keeps wanted_, the
 * highest level per context, in step with the sinks.
 */
#include "ara/log/output_adapter.h"

#include <algorithm>

#include "ara/log/output_console.h"
#include "ara/log/output_file.h"
#include "ara/log/output_murnel.h"
#include "tovo/core/expects.h"

namespace ara::log {
ORVA_FLAVOUR_NAMESPACE {
  OutputAdapter::~OutputAdapter() { Close(); }

  void OutputAdapter::add(std::unique_ptr<OutputBase> sink) {
    // The count, not the size of owned_, gives the next slot. After Discard(1) on three sinks the
    // next one goes into slot 1, while owned_ grows to four.
    std::size_t const n = count_.load(std::memory_order_relaxed);
    ORVA_EXPECTS(n < kMaxSinks);
    sinks_[n].store(sink.get(), std::memory_order_release);
    owned_.push_back(std::move(sink));
    // Raised last, so that a reader who acquires the new count finds the pointer already in its
    // slot.
    count_.store(n + 1, std::memory_order_release);
  }

  void OutputAdapter::AddSink(std::unique_ptr<OutputBase> sink) {
    // Set before the sink joins the list, so a thread that sees the sink through the count sees
    // the flag as well.
    sinks_decide_.store(true, std::memory_order_release);
    add(std::move(sink));
  }

  void OutputAdapter::CreateConsole() {
    auto sink = std::make_unique<OutputConsole>();
    // The typed list borrows the pointer for Close; it stays valid because owned_ never lets a
    // sink go while the adapter lives.
    consoles_.push_back(sink.get());
    add(std::move(sink));
  }

  void OutputAdapter::CreateFile(std::string & path) {
    auto sink = std::make_unique<OutputFile>(path);
    files_.push_back(sink.get());
    add(std::move(sink));
  }

  void OutputAdapter::CreateMurnel() {
    // One relay at a time. Discard clears the flag when it retires the relay, so a new start after
    // a failed one makes a fresh sink and relay_ moves on to it.
    if (relay_created_) return;
    auto sink = std::make_unique<OutputMurnel>();
    relay_ = sink.get();
    relay_created_ = true;
    sinks_decide_.store(true, std::memory_order_release);
    add(std::move(sink));
  }

  void OutputAdapter::CreateLogcat() {}

  void OutputAdapter::Discard(std::size_t keep) {
    // Takes the sinks from index keep upwards off the list without destroying them, since another
    // thread may have read the old count and still be inside one. The relay is retired and files
    // are closed; a console just stops being listed.
    std::size_t const n = count_.load(std::memory_order_relaxed);
    for (std::size_t i = keep; i < n; ++i) {
      OutputBase* sink = sinks_[i].load(std::memory_order_relaxed);
      if (sink == relay_) {
        relay_->retire();
        relay_created_ = false;
      }
      // The file stays in files_, so Close reaches it a second time; OutputFile::close has to bear
      // that.
      if (auto file = std::find(files_.begin(), files_.end(), sink); file != files_.end()) (*file)->close();
    }
    // The minimum keeps a too large keep from raising the count over slots that were not filled.
    count_.store(std::min(keep, n), std::memory_order_release);
  }

  void OutputAdapter::Close() {
    // Walks the typed lists, so withdrawn files and consoles are included, but sinks given to
    // AddSink are not closed here. Nothing is removed, so a second call, such as the destructor's
    // after Shutdown, closes the same sinks again.
    for (auto* file : files_)
      file->close();
    for (auto* console : consoles_)
      console->close();
    if (relay_ != nullptr) relay_->close();
  }

  void OutputAdapter::SetAppIdentifier(std::string const& id) {
    // Reaches the sinks present at the time of the call; nothing is stored here to be repeated for
    // a sink added later.
    to_all([&](OutputBase& s) { s.set_app_identifier(id); });
  }
  void OutputAdapter::SetEcuId(std::string const& ecuId) {
    to_all([&](OutputBase& s) { s.set_ecu_id(ecuId); });
  }
  void OutputAdapter::Init() {
    to_all([](OutputBase& s) { s.init(); });
  }
  void OutputAdapter::DisableRemote() {
    to_all([](OutputBase& s) { s.disable_remote(); });
  }

  bool OutputAdapter::InitFile(std::string const& path) {
    bool result = true;
    std::size_t const n = SinkCount();
    // Stops at the first sink that fails, and the later ones are not asked. An empty list counts
    // as success.
    for (std::size_t i = 0; i < n && result; ++i)
      result = sinks_[i].load()->init_file(path);
    return result;
  }

  bool OutputAdapter::EnableLocalPrint() {
    std::size_t const n = SinkCount();
    for (std::size_t i = 0; i < n; ++i) {
      if (!sinks_[i].load()->enable_local_print()) return false;
    }
    return true;
  }

  bool OutputAdapter::RegisterApp(std::string const& id, std::string const& description) {
    std::size_t const n = SinkCount();
    for (std::size_t i = 0; i < n; ++i) {
      // A refusal ends the walk: sinks before this one have registered the application, those
      // after it have not been asked. The start then fails and Discard withdraws what it added.
      if (!sinks_[i].load()->register_app(id, description)) return false;
    }
    return true;
  }

  bool OutputAdapter::RegisterContext(std::uint32_t const& contextId, std::string const& idText,
                                      std::string const& description, LogLevel const& level) {
    // Held over both the sinks and note_wanted, so that two registrations cannot interleave and
    // leave wanted_ with a level the sinks no longer have.
    std::lock_guard<std::mutex> lock{registration_mutex_};
    LogLevel effective = level;
    // A forced level replaces the requested one in either direction: with Debug forced for ABCD, a
    // request for Warn registers at Debug, and so does one for Verbose.
    if (auto forced = forced_levels_.find(idText); forced != forced_levels_.end()) effective = forced->second;
    std::size_t const n = SinkCount();
    bool registered = true;
    for (std::size_t i = 0; i < n && registered; ++i)
      registered = sinks_[i].load()->register_context(contextId, idText, description, effective);
    // Also needed after a failure, since sinks asked before the failing one may have taken the
    // context.
    note_wanted(contextId);
    return registered;
  }

  void OutputAdapter::UnregisterContext(std::uint32_t const& contextId) {
    std::lock_guard<std::mutex> lock{registration_mutex_};
    to_all([&](OutputBase& s) { s.unregister_context(contextId); });
    // After the sinks, because it reads their levels back; once none holds the context the entry
    // drops to 0, which is Off.
    note_wanted(contextId);
  }

  // Sinks that Discard withdraws never held a context: contexts register only once a start
  // has succeeded, so the table stays true without them.
  void OutputAdapter::note_wanted(std::uint32_t contextId) {
    // The caller holds registration_mutex_. Higher numbers let more through, so the maximum covers
    // the most talkative sink: a console at Warn (3) and a file at Debug (5) give 5.
    std::uint8_t highest = 0;
    std::size_t const n = SinkCount();
    for (std::size_t i = 0; i < n; ++i) {
      LogLevel level{};
      if (sinks_[i].load()->registered_level(contextId, level))
        highest = std::max(highest, static_cast<std::uint8_t>(level));
    }
    wanted_.set(contextId, static_cast<LogLevel>(highest));
  }

  bool OutputAdapter::ask_sinks(std::uint32_t contextId, LogLevel level) const {
    std::size_t const n = SinkCount();
    for (std::size_t i = 0; i < n; ++i) {
      // One sink that wants the level is enough, so the walk ends at the first yes; with no sinks
      // the answer is false.
      if (sinks_[i].load(std::memory_order_acquire)->is_log_level_enabled(contextId, level)) return true;
    }
    return false;
  }

  bool OutputAdapter::LogStart(std::uint32_t const& contextId, std::uint32_t const& handle, LogLevel const& level) {
    return start_in_sinks(handle, [&](OutputBase& sink) {
      // A sink that does not want the level answers true without being started, the same as a
      // start that worked. False is left for a sink that wanted the message and could not open it.
      return !sink.is_log_level_enabled(contextId, level) || sink.log_start(contextId, handle, level);
    });
  }

  bool OutputAdapter::LogStart(std::uint32_t const& contextId, std::uint32_t const& handle, TraceType const& type) {
    // A trace type has no level to test here, so each sink is asked to start and decides for
    // itself.
    return start_in_sinks(handle, [&](OutputBase& sink) { return sink.log_start(contextId, handle, type); });
  }

  bool OutputAdapter::LogStartModeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                      LogLevel const& level, std::uint32_t const& messageId, std::string const& name,
                                      bool const& nonVerbose) {
    return start_in_sinks(handle, [&](OutputBase& sink) {
      // Same rule as in LogStart: a sink with the level off is passed over and does not count as a
      // failure.
      return !sink.is_log_level_enabled(contextId, level) ||
             sink.log_start_modeled(contextId, handle, level, messageId, name, nonVerbose);
    });
  }

  bool OutputAdapter::LogStartModeled(std::uint32_t const& contextId, std::uint32_t const& handle,
                                      TraceType const& type, std::uint32_t const& messageId, std::string const& name,
                                      bool const& nonVerbose) {
    return start_in_sinks(handle, [&](OutputBase& sink) {
      return sink.log_start_modeled(contextId, handle, type, messageId, name, nonVerbose);
    });
  }

  void OutputAdapter::HoldRegistrationForFork() {
    // Same nesting as in RegisterContext, which updates wanted_ while it holds
    // registration_mutex_; the release goes the other way round.
    registration_mutex_.lock();
    wanted_.hold();
  }

  void OutputAdapter::ReleaseRegistrationAfterFork() {
    wanted_.release();
    registration_mutex_.unlock();
  }

  void OutputAdapter::AfterForkInChild() noexcept {
    // Covers withdrawn files too, as files_ never shrinks. Called with the sinks still held.
    for (auto* file : files_)
      file->forked();
  }

  // Withdrawn sinks too: a thread that read the list before may still be inside one.
  void OutputAdapter::HoldSinksForFork() {
    // LogManager::HoldForFork already has start_mutex_, so no start can add to owned_ during the
    // walk or before the release.
    for (auto const& sink : owned_) {
      // The kind of sink decides which locks it has: encoders and consoles have a hold of their
      // own, for the others only the levels are locked.
      if (auto* encoder = dynamic_cast<OutputEncoder*>(sink.get())) {
        encoder->hold_for_fork();
      } else if (auto* console = dynamic_cast<OutputConsole*>(sink.get())) {
        console->hold_for_fork();
      } else {
        sink->hold_levels();
      }
    }
  }

  void OutputAdapter::ReleaseSinksAfterFork() {
    // Backwards, the reverse of the holding order. The casts must pick the same branch as in
    // HoldSinksForFork, or a sink would be released by a call that does not match its hold.
    for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) {
      if (auto* encoder = dynamic_cast<OutputEncoder*>(it->get())) {
        encoder->release_after_fork();
      } else if (auto* console = dynamic_cast<OutputConsole*>(it->get())) {
        console->release_after_fork();
      } else {
        (*it)->release_levels();
      }
    }
  }

  // The library's own sinks drop the message unseen; a caller's sink has only its finish
  // to let go of it, and then shows a message without the arguments that never came.
  void OutputAdapter::withdraw(std::uint32_t handle, std::size_t count) noexcept {
    // Only the first count sinks are visited, each in a try of its own, so that one that throws
    // does not keep the rest from letting go of the handle.
    for (std::size_t i = 0; i < count; ++i) {
      OutputBase* sink = sinks_[i].load(std::memory_order_acquire);
      if (sink == nullptr) continue;
      try {
        if (auto* encoder = dynamic_cast<OutputEncoder*>(sink)) {
          encoder->withdraw(handle);
        } else if (auto* console = dynamic_cast<OutputConsole*>(sink)) {
          console->withdraw(handle);
        } else if (sink->is_logstream_enabled(handle)) {
          sink->log_finish(handle);
        }
      } catch (...) {  // NOLINT(bugprone-empty-catch): nothing more can be done for it
      }
    }
  }

  void OutputAdapter::LogFinish(std::uint32_t const& handle) {
    // LogStream::Finish gives the handle back only after this returns, so no other stream can draw
    // the same value while a sink is still finishing the message.
    to_sinks([&](OutputBase& s) { s.log_finish(handle); });
  }

  // One line per argument operation: each reaches the sinks that hold the message.
  void OutputAdapter::LogBool(std::uint32_t const& h, bool const& v) {
    // LogStream passes these methods as member pointers whose type is deduced, so a name used that
    // way must not be overloaded; hence a separate name for each argument type.
    to_sinks([&](OutputBase& s) { s.log_bool(h, v); });
  }
  void OutputAdapter::LogUint8(std::uint32_t const& h, std::uint8_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_uint8(h, v); });
  }
  void OutputAdapter::LogUint16(std::uint32_t const& h, std::uint16_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_uint16(h, v); });
  }
  void OutputAdapter::LogUint32(std::uint32_t const& h, std::uint32_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_uint32(h, v); });
  }
  void OutputAdapter::LogUint64(std::uint32_t const& h, std::uint64_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_uint64(h, v); });
  }
  void OutputAdapter::LogInt8(std::uint32_t const& h, std::int8_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_int8(h, v); });
  }
  void OutputAdapter::LogInt16(std::uint32_t const& h, std::int16_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_int16(h, v); });
  }
  void OutputAdapter::LogInt32(std::uint32_t const& h, std::int32_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_int32(h, v); });
  }
  void OutputAdapter::LogInt64(std::uint32_t const& h, std::int64_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_int64(h, v); });
  }
  void OutputAdapter::LogFloat(std::uint32_t const& h, float const& v) {
    to_sinks([&](OutputBase& s) { s.log_float(h, v); });
  }
  void OutputAdapter::LogDouble(std::uint32_t const& h, double const& v) {
    to_sinks([&](OutputBase& s) { s.log_double(h, v); });
  }
  void OutputAdapter::LogUtf8String(std::uint32_t const& h, char const* v) {
    // LogStream::Put drops a null pointer before it gets here; this method itself hands on what it
    // is given.
    to_sinks([&](OutputBase& s) { s.log_utf8_string(h, v); });
  }
  void OutputAdapter::LogRawbuffer(std::uint32_t const& h, void const* data, std::uint16_t size) {
    // The size has 16 bits, so one argument carries at most 65535 bytes.
    to_sinks([&](OutputBase& s) { s.log_rawbuffer(h, data, size); });
  }
  void OutputAdapter::LogSpanByte(std::uint32_t const& h, Span_bytes v) {
    to_sinks([&](OutputBase& s) { s.log_spanbyte(h, v); });
  }
  void OutputAdapter::LogHex8(std::uint32_t const& h, std::uint8_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_hex8(h, v); });
  }
  void OutputAdapter::LogHex16(std::uint32_t const& h, std::uint16_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_hex16(h, v); });
  }
  void OutputAdapter::LogHex32(std::uint32_t const& h, std::uint32_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_hex32(h, v); });
  }
  void OutputAdapter::LogHex64(std::uint32_t const& h, std::uint64_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_hex64(h, v); });
  }
  void OutputAdapter::LogBin8(std::uint32_t const& h, std::uint8_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_bin8(h, v); });
  }
  void OutputAdapter::LogBin16(std::uint32_t const& h, std::uint16_t const& v) {
    to_sinks([&](OutputBase& s) { s.log_bin16(h, v); });
  }
  void OutputAdapter::LogStringview(std::uint32_t const& h, core::StringView const& v) {
    // The view does not own its text, which has to stay alive until the call returns.
    to_sinks([&](OutputBase& s) { s.log_stringview(h, v); });
  }
  void OutputAdapter::LogBoolAttr(std::uint32_t const& h, bool const& v, char const* name) {
    // From here on the calls carry texts beside the value, handed to the sinks unchecked, null
    // included.
    to_sinks([&](OutputBase& s) { s.log_bool_attr(h, v, name); });
  }
  void OutputAdapter::LogUint8Attr(std::uint32_t const& h, std::uint8_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_uint8_attr(h, v, n, u); });
  }
  void OutputAdapter::LogUint16Attr(std::uint32_t const& h, std::uint16_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_uint16_attr(h, v, n, u); });
  }
  void OutputAdapter::LogUint32Attr(std::uint32_t const& h, std::uint32_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_uint32_attr(h, v, n, u); });
  }
  void OutputAdapter::LogUint64Attr(std::uint32_t const& h, std::uint64_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_uint64_attr(h, v, n, u); });
  }
  void OutputAdapter::LogInt8Attr(std::uint32_t const& h, std::int8_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_int8_attr(h, v, n, u); });
  }
  void OutputAdapter::LogInt16Attr(std::uint32_t const& h, std::int16_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_int16_attr(h, v, n, u); });
  }
  void OutputAdapter::LogInt32Attr(std::uint32_t const& h, std::int32_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_int32_attr(h, v, n, u); });
  }
  void OutputAdapter::LogInt64Attr(std::uint32_t const& h, std::int64_t const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_int64_attr(h, v, n, u); });
  }
  void OutputAdapter::LogFloatAttr(std::uint32_t const& h, float const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_float_attr(h, v, n, u); });
  }
  void OutputAdapter::LogDoubleAttr(std::uint32_t const& h, double const& v, char const* n, char const* u) {
    to_sinks([&](OutputBase& s) { s.log_double_attr(h, v, n, u); });
  }
  void OutputAdapter::LogUtf8StringAttr(std::uint32_t const& h, char const* v, char const* name) {
    to_sinks([&](OutputBase& s) { s.log_utf8_string_attr(h, v, name); });
  }
  void OutputAdapter::LogStringviewAttr(std::uint32_t const& h, core::StringView const& v, char const* name) {
    to_sinks([&](OutputBase& s) { s.log_stringview_attr(h, v, name); });
  }
  void OutputAdapter::LogSpanByteAttr(std::uint32_t const& h, Span_bytes const& v, char const* name) {
    to_sinks([&](OutputBase& s) { s.log_spanbyte_attr(h, v, name); });
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
