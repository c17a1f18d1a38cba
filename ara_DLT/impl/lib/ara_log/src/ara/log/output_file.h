#pragma once
/// The file sink: every finished message is appended to one DLT file behind a 16-byte
/// storage header. Records go through the stream's buffer of 32 KiB: they reach the file
/// when the buffer fills and when logging ends at process exit, so a crash loses the
/// records still in the buffer, at most the last 32 KiB.

#include <cstdint>
#include <fstream>
#include <memory>
#include <string>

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
    static constexpr std::size_t kShortMessage = 240;

    /// Puts the storage header and the message into the file's buffer; false when the
    /// stream took fewer bytes.
    bool write_record(Storage_header const& header, Dlt_msg const& message);

    std::unique_ptr<char[]> buffer_;
    std::ofstream file_;
  };
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
