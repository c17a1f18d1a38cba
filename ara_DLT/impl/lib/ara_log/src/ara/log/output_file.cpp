#include "ara/log/output_file.h"

#include <cstdio>
#include <cstring>

#include "ara/log/system_interface.h"

namespace ara::log {
namespace {
constexpr int kRealTimeClock = 0;
}  // namespace

Storage_header::Storage_header(std::string ecuId) : pattern{'D', 'L', 'T', 0x01}, seconds{0}, microseconds{0}, ecu{} {
  std::memcpy(ecu, ecuId.data(), std::min<std::size_t>(ecuId.size(), sizeof ecu));
  timespec now{};
  if (sys->clock_gettime(kRealTimeClock, &now) == 0) {
    seconds = static_cast<std::uint32_t>(now.tv_sec);
    microseconds = static_cast<std::int32_t>(now.tv_nsec / 1000);
  }
}

ORVA_FLAVOUR_NAMESPACE {
  OutputFile::OutputFile(std::string const& path) : buffer_{new char[kBufferSize]} {
    file_.rdbuf()->pubsetbuf(buffer_.get(), kBufferSize);
    file_.open(path, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!file_.is_open()) {
      std::fputs("Invalid output file location, opening the file failed\n", stderr);
      std::fflush(stderr);
    }
  }

  OutputFile::~OutputFile() { close(); }

  void OutputFile::close() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    if (file_.is_open()) file_.close();
  }

  bool OutputFile::register_app(std::string const& appId, std::string const& /*description*/) {
    set_app_id(appId);
    return true;
  }

  void OutputFile::set_app_identifier(std::string const& /*appId*/) {}
  void OutputFile::init() {}
  bool OutputFile::init_file(std::string /*path*/) { return true; }
  bool OutputFile::enable_local_print() { return true; }
  void OutputFile::disable_remote() {}

  bool OutputFile::write_record(Storage_header const& header, Dlt_msg const& message) {
    auto& out = *file_.rdbuf();
    auto const length = message.get_dlt_msg_length();
    // A usual record goes to the buffer in one piece; a long one in two.
    if (length <= kShortMessage) {
      char record[sizeof header + kShortMessage];
      std::memcpy(record, &header, sizeof header);
      std::memcpy(record + sizeof header, message.data(), length);
      auto const size = static_cast<std::streamsize>(sizeof header + length);
      return out.sputn(record, size) == size;
    }
    return out.sputn(reinterpret_cast<char const*>(&header), sizeof header) == sizeof header &&
           out.sputn(reinterpret_cast<char const*>(message.data()), static_cast<std::streamsize>(length)) ==
               static_cast<std::streamsize>(length);
  }

  void OutputFile::log_finish(std::uint32_t const& handle) {
    finish_and_emit(handle, [this](Dlt_msg& message) {
      if (!file_.is_open()) return;
      // Straight into the file's buffer; a short write marks the stream bad, as a failed
      // write of the stream itself would, and keeps every later record out.
      if (file_.good() && !write_record(Storage_header{ecu_id()}, message)) file_.setstate(std::ios::badbit);
      if (!file_.good()) {
        std::fputs("Error occured during stream output operation\n", stderr);
        std::fflush(stderr);
      }
    });
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
