#include "ara/log/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ara/log/fd_io.h"
#include "ara/log/system_interface.h"

namespace ara::log {
namespace {
constexpr int kRealTimeClock = 0;

/// The length of the whole records at the start of the first `size` bytes of `records`.
std::size_t whole_records(char const* records, std::size_t size) {
  constexpr std::size_t kLengthEnd = sizeof(Storage_header) + 4;  // behind the message's LEN
  std::size_t at = 0;
  while (size - at >= kLengthEnd) {
    auto const* length = reinterpret_cast<unsigned char const*>(records + at + kLengthEnd - 2);
    std::size_t const record = sizeof(Storage_header) + (std::size_t{length[0]} << 8U | length[1]);
    if (record > size - at) break;
    at += record;
  }
  return at;
}

void report_failed_write() {
  std::fputs("Error occured during stream output operation\n", stderr);
  std::fflush(stderr);
}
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
  OutputFile::OutputFile(std::string const& path)
      : fd_{::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)} {
    if (fd_ < 0) {
      std::fputs("Invalid output file location, opening the file failed\n", stderr);
      std::fflush(stderr);
      return;
    }
    // Room for a full buffer, or for one record of the greatest length, so that a finish
    // never allocates.
    buffer_.reserve(std::max(kBufferSize, sizeof(Storage_header) + Dlt_msg::kMaxMessageLength));
  }

  OutputFile::~OutputFile() { close(); }

  void OutputFile::close() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    if (fd_ < 0) return;
    if (!flush()) report_failed_write();
    if (torn_) static_cast<void>(::ftruncate(fd_, end_));
    ::close(fd_);
    fd_ = -1;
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
    std::size_t const length = message.get_dlt_msg_length();
    if (failed_) return false;
    if (!buffer_.empty() && buffer_.size() + sizeof header + length > kBufferSize && !flush()) return false;
    auto const* header_bytes = reinterpret_cast<char const*>(&header);
    auto const* message_bytes = reinterpret_cast<char const*>(message.data());
    buffer_.insert(buffer_.end(), header_bytes, header_bytes + sizeof header);
    buffer_.insert(buffer_.end(), message_bytes, message_bytes + length);
    // A record that does not fit the buffer is not held for the next one.
    return buffer_.size() < kBufferSize || flush();
  }

  bool OutputFile::flush() {
    if (buffer_.empty()) return true;
    if (torn_ && ::ftruncate(fd_, end_) == 0) torn_ = false;
    std::size_t const written = write_all_at(fd_, buffer_.data(), buffer_.size(), end_);
    failed_ = written != buffer_.size();
    std::size_t const kept = failed_ ? whole_records(buffer_.data(), written) : written;
    end_ += static_cast<off_t>(kept);
    if (kept != written) torn_ = ::ftruncate(fd_, end_) != 0;
    buffer_.clear();
    return !failed_;
  }

  void OutputFile::log_finish(std::uint32_t const& handle) {
    finish_and_emit(handle, [this](Dlt_msg& message) {
      if (fd_ >= 0 && !write_record(Storage_header{ecu_id()}, message)) report_failed_write();
    });
  }
}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace ara::log
