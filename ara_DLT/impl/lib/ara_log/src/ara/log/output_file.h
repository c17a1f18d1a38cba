#pragma once
/// The file sink: every finished message is appended to one DLT file behind a 16-byte
/// storage header. Records go through a buffer of 32 KiB: they reach the file when the
/// buffer fills and when logging ends at process exit, so a crash loses the records still
/// in the buffer, at most the last 32 KiB.
///
/// The file holds whole records only. When a write fails (a full disk, the file size
/// limit), the records that reached the file whole stay, the part of a record behind them
/// is cut off again, and the records that did not fit are dropped whole. The failure is
/// sticky: no later record reaches the file, and every finish from then on says so on
/// standard error.

#include <sys/types.h>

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

   private:
    static constexpr std::size_t kBufferSize = std::size_t{32} * 1024;

    /// Puts the record behind the buffered ones, writing those out first when it does not
    /// fit; false when records were dropped.
    bool write_record(Storage_header const& header, Dlt_msg const& message);
    /// Writes out the buffered records; false when some of them were dropped.
    bool flush();

    int fd_{-1};
    /// The end of the last whole record in the file: where the next one goes.
    off_t end_{0};
    /// Bytes of a torn record lie behind `end_` and are still to be cut off.
    bool torn_{false};
    /// A write failed: later records are dropped.
    bool failed_{false};
    std::vector<char> buffer_;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
