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

/// The bytes far behind any end of file that carry the writers' locks: one that every
/// writer holds shared while it has the file open, one held alone while appending.
constexpr off_t kWriterByte = off_t{1} << 62U;
constexpr off_t kAppendByte = kWriterByte + 1;

/// Locks one byte for the open file (not the process), so that the two flavours of one
/// process exclude each other too; false when the lock is taken by another or the file
/// system has no such locks (errno EINVAL).
bool lock_byte(int fd, short type, off_t at, bool wait) noexcept {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = 1;
  for (;;) {
    if (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0) return true;
    if (errno != EINTR) return false;
  }
}

/// Held while this writer appends, so that no other writes at the same end of the file.
class Append_lock {
 public:
  explicit Append_lock(int fd) noexcept : fd_{fd} { lock_byte(fd_, F_WRLCK, kAppendByte, true); }
  ~Append_lock() { lock_byte(fd_, F_UNLCK, kAppendByte, false); }
  Append_lock(Append_lock const&) = delete;
  Append_lock& operator=(Append_lock const&) = delete;

 private:
  int fd_;
};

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
  OutputFile::OutputFile(std::string const& path) : path_{path} {
    open_file(true);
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

  // Each writer holds a shared lock on one byte far behind the end of the file for as long
  // as it has the file open, so that an opener can tell whether it is the only one.
  // A FIFO that nobody reads fails to open rather than block the process; what opens is
  // written with blocking writes, as a file is.
  void OutputFile::open_file(bool empty) {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd_ < 0) return;
    if (int const flags = ::fcntl(fd_, F_GETFL); flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    if (empty && (lock_byte(fd_, F_WRLCK, kWriterByte, false) || errno == EINVAL)) {
      static_cast<void>(::ftruncate(fd_, 0));
    }
    lock_byte(fd_, F_RDLCK, kWriterByte, true);
  }

  void OutputFile::restart_after_fork() {
    forked_ = false;
    buffer_.clear();
    torn_ = false;
    if (fd_ < 0) return;
    int const inherited = fd_;
    open_file(false);
    ::close(inherited);
  }

  void OutputFile::close() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    if (forked_) restart_after_fork();
    if (fd_ < 0) return;
    if (!flush()) report_failed_write();
    cut_torn();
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
    if (forked_) restart_after_fork();
    std::size_t const length = message.get_dlt_msg_length();
    if (failed_ || fd_ < 0) return false;
    if (!buffer_.empty() && buffer_.size() + sizeof header + length > kBufferSize && !flush()) return false;
    auto const* header_bytes = reinterpret_cast<char const*>(&header);
    auto const* message_bytes = reinterpret_cast<char const*>(message.data());
    buffer_.insert(buffer_.end(), header_bytes, header_bytes + sizeof header);
    buffer_.insert(buffer_.end(), message_bytes, message_bytes + length);
    // A record that does not fit the buffer is not held for the next one.
    return buffer_.size() < kBufferSize || flush();
  }

  void OutputFile::cut_torn() {
    if (!torn_) return;
    Append_lock const lock{fd_};
    if (::lseek(fd_, 0, SEEK_END) == torn_end_ && ::ftruncate(fd_, end_) != 0) return;
    torn_ = false;
  }

  bool OutputFile::flush() {
    if (buffer_.empty()) return true;
    Append_lock const lock{fd_};
    off_t const end = ::lseek(fd_, 0, SEEK_END);
    std::size_t const written = end < 0 ? 0 : write_all_at(fd_, buffer_.data(), buffer_.size(), end);
    failed_ = written != buffer_.size();
    std::size_t const kept = failed_ ? whole_records(buffer_.data(), written) : written;
    end_ = std::max<off_t>(end, 0) + static_cast<off_t>(kept);
    if (kept != written) {
      torn_end_ = end_ + static_cast<off_t>(written - kept);
      torn_ = ::ftruncate(fd_, end_) != 0;
    }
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
