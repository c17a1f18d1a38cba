#pragma once
/// The file sink: every finished message is appended to one DLT file behind a 16-byte
/// storage header. Records go through a buffer of 32 KiB: they reach the file when the
/// buffer fills and when logging ends at process exit, so a crash loses the records still
/// in the buffer, at most the last 32 KiB.
///
/// A record longer than the buffer is written at its finish.
///
/// The file holds whole records only. The sink never writes across the file size limit
/// (RLIMIT_FSIZE): the records that fit below it are written, the rest are dropped whole. When
/// a write fails (a full disk), the records that reached the file whole stay, the part of a
/// record behind them is cut off again, and the records that did not fit are dropped whole.
/// The failure is sticky: no later record reaches the file, and every finish from then on
/// says so on standard error.
///
/// Several writers may share one file: the sinks of both flavours in one process, a parent
/// and its forked children, two processes of one application id. Each appends its records
/// at the end of the file under a lock of the open file, so records never overlap, and only
/// a writer that finds no other there empties the file when it opens it; every writer is
/// seen by a lock it holds for as long as it has the file open. No wait is unbounded: a
/// writer waits at most 250 ms for another's append, and not at all for a lock that another
/// process holds on the whole file; it then appends without the lock, and the kernel still
/// keeps each write whole at the end of the file. A forked child writes through a descriptor
/// of its own, opened at its first write; what its parent had buffered is the parent's to
/// write, and a child that writes nothing leaves the file alone.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "ara/log/output_encoder.h"

namespace ara::log {

/// The storage header in front of each record of a DLT file.
struct Storage_header {
  explicit Storage_header(std::string ecuId);

  char pattern[4];
  std::uint32_t seconds;
  std::int32_t microseconds;
  char ecu[4];
};
static_assert(sizeof(Storage_header) == 16, "the storage header is 16 bytes");

ORVA_FLAVOUR_NAMESPACE {
  class OutputFile : public OutputEncoder {
   public:
    /// Creates or truncates the file at `path`; a file that cannot be opened is reported
    /// on standard error once, and the sink then discards its messages.
    explicit OutputFile(std::string const& path);
    ~OutputFile() override;

    bool register_app(std::string const& appId, std::string const& description) override;
    void log_finish(std::uint32_t const& handle) override;
    void set_app_identifier(std::string const& appId) override;
    void init() override;
    bool init_file(std::string path) override;
    bool enable_local_print() override;
    void disable_remote() override;

    /// Writes out the buffer and closes the file; later messages are discarded. Idempotent.
    void close();

    /// Notes, in a child after fork with the sink's locks held, that the file and the
    /// buffered records are the parent's.
    void forked() noexcept { forked_ = true; }

   private:
    static constexpr std::size_t kBufferSize = std::size_t{32} * 1024;

    /// Puts the record behind the buffered ones, writing those out first when it does not
    /// fit; false when records were dropped.
    bool write_record(Storage_header const& header, Dlt_msg const& message);
    /// Writes out the buffered records; false when some of them were dropped.
    bool flush();
    /// Opens the file and joins its writers; the only writer empties it when `empty`.
    /// Answers why the file could not be opened, or null.
    char const* open_file(bool empty);
    /// In a forked child: a descriptor of its own, and none of the parent's records.
    void restart_after_fork();
    /// Cuts off a torn record, unless another writer appended behind it meanwhile.
    void cut_torn();
    /// How long this writer waits for another one's append.
    std::chrono::nanoseconds append_wait() const noexcept;

    std::string path_;
    int fd_{-1};
    /// Where this writer's last whole record ends; with `torn_`, bytes of a torn record lie
    /// between it and `torn_end_` and are still to be cut off.
    off_t end_{0};
    off_t torn_end_{0};
    bool torn_{false};
    bool forked_{false};
    /// The file is a regular one, where the file size limit applies.
    bool regular_{false};
    /// This writer holds the lock by which other openers see it.
    bool shown_{false};
    /// This writer shows itself by `flock` until it holds that lock.
    bool flocked_{false};
    /// The last wait for another writer's append ended with the lock; when it did not (a
    /// writer stopped, or killed with its descriptor still open in a child), the next
    /// appends only try the lock until they get it again.
    bool patient_{true};
    /// A write failed: later records are dropped.
    bool failed_{false};
    std::vector<char> buffer_;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
