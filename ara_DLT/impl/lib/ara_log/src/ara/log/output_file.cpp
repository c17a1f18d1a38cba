#include "ara/log/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "ara/log/fd_io.h"
#include "ara/log/file_open.h"
#include "ara/log/system_interface.h"
#include "tovo/core/detail/unique_fd.h"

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

static_assert(sizeof(off_t) == 8,
              "the writers' locks lie far behind any end of file: build with a 64-bit off_t "
              "(_FILE_OFFSET_BITS=64)");

/// The bytes far behind any end of file that carry the writers' locks: one held alone while
/// appending; one that every writer able to read holds shared for as long as it has the file
/// open; and a range of which a writer that can only write holds one byte of its own.
constexpr off_t kAppendByte = off_t{1} << 62U;
constexpr off_t kWriterByte = kAppendByte + 1;
constexpr off_t kSlotsStart = kWriterByte + 1;
constexpr off_t kSlotCount = off_t{1} << 31U;

/// How long a writer waits for another one's append; after that, and at once when another
/// process locks the whole file, it appends without the lock.
constexpr auto kAppendWait = std::chrono::milliseconds{250};

/// Locks (or unlocks) bytes for the open file (not the process), so that the two flavours of
/// one process exclude each other too. Never waits; false with errno EAGAIN when another
/// holds them, EINVAL or ENOLCK where the file system has no such locks.
bool set_lock(int fd, short type, off_t at, off_t length) noexcept {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = length;
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &range) == 0) return true;
    if (errno != EINTR) return false;
  }
}

/// The lock of another that stands in the way of `type` on the given bytes; its type is
/// F_UNLCK when there is none, and F_WRLCK (the careful answer) when the question fails.
struct flock blocking_lock(int fd, short type, off_t at, off_t length) noexcept {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = at;
  range.l_len = length;
  if (::fcntl(fd, F_OFD_GETLK, &range) != 0) {
    range.l_type = errno == EINVAL || errno == ENOLCK ? F_UNLCK : F_WRLCK;
    range.l_start = 0;
  }
  return range;
}

/// Takes this writer's mark: a shared lock of the writers' byte, or, on a descriptor that
/// cannot read (which takes no shared lock), a byte of its own.
bool take_mark(int fd) noexcept {
  if (set_lock(fd, F_RDLCK, kWriterByte, 1)) return true;
  if (errno != EBADF) return false;
  auto seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
              (static_cast<std::uint64_t>(::getpid()) << 32U) ^ static_cast<std::uint64_t>(fd);
  for (int attempt = 0; attempt < 32; ++attempt) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    if (set_lock(fd, F_WRLCK, kSlotsStart + static_cast<off_t>((seed >> 33U) % kSlotCount), 1)) return true;
    if (errno != EAGAIN && errno != EACCES) return false;
  }
  return false;
}

/// Makes this writer seen by every opener by a lock far behind the end: true when it holds
/// it. Where another process's lock stands in the way, `flock` (which never meets those
/// locks) shows the writer meanwhile, as `flocked` then says.
bool show_writer(int fd, bool& flocked) noexcept {
  if (take_mark(fd)) {
    if (flocked) flocked = ::flock(fd, LOCK_UN) != 0;
    return true;
  }
  if (!flocked) flocked = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  return false;
}

/// Whether anyone but this writer locks any part of the file, by `fcntl`, `lockf` or
/// `flock` (another writer, or another process reading it); true also when that cannot be
/// told.
bool others_there(int fd, bool flocked) noexcept {
  if (flocked) return true;  // a probe by flock would give up this writer's own
  if (blocking_lock(fd, F_WRLCK, 0, 0).l_type != F_UNLCK) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno != EINVAL && errno != ENOLCK && errno != ENOSYS;
  static_cast<void>(::flock(fd, LOCK_UN));
  return false;
}

/// Held while this writer appends, so that no other writes at the same end of the file.
/// It waits for another writer's append for `wait` at most, and not at all for a lock of
/// another process on the whole file; `held()` then says false, and `waited_out()` tells
/// the first case.
class Append_lock {
 public:
  explicit Append_lock(int fd, std::chrono::nanoseconds wait = kAppendWait) noexcept
      : fd_{fd}, wait_{wait}, held_{take()} {}
  ~Append_lock() {
    if (held_) set_lock(fd_, F_UNLCK, kAppendByte, 1);
  }
  Append_lock(Append_lock const&) = delete;
  Append_lock& operator=(Append_lock const&) = delete;

  bool held() const noexcept { return held_; }
  /// The file system has no such locks: nobody holds one.
  bool lockless() const noexcept { return lockless_; }
  /// Another writer held the lock for all of the wait.
  bool waited_out() const noexcept { return waited_out_; }

 private:
  bool take() noexcept {
    auto const deadline = std::chrono::steady_clock::now() + wait_;
    long pause = 10'000;  // nanoseconds, doubled up to a millisecond
    for (;;) {
      if (set_lock(fd_, F_WRLCK, kAppendByte, 1)) return true;
      lockless_ = errno == EINVAL || errno == ENOLCK;
      if (errno != EAGAIN && errno != EACCES) return false;
      struct flock const other = blocking_lock(fd_, F_WRLCK, kAppendByte, 1);
      if (other.l_type != F_UNLCK && other.l_start != kAppendByte) return false;
      if (std::chrono::steady_clock::now() >= deadline) {
        waited_out_ = true;
        return false;
      }
      timespec const nap{0, pause};
      ::nanosleep(&nap, nullptr);
      pause = std::min(pause * 2, 1'000'000L);
    }
  }

  int fd_;
  std::chrono::nanoseconds wait_;
  bool lockless_{false};
  bool waited_out_{false};
  bool held_;
};

/// The bytes that may still go to the file at `end` without crossing the file size limit
/// (which would end the process with SIGXFSZ at its default).
std::size_t room_below_limit(off_t end, std::size_t wanted) noexcept {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return wanted;
  auto const at = static_cast<rlim_t>(std::max<off_t>(end, 0));
  return limit.rlim_cur <= at ? 0 : static_cast<std::size_t>(std::min<rlim_t>(limit.rlim_cur - at, wanted));
}

/// Whether a file size limit applies to the calling process.
bool size_limited() noexcept {
  rlimit limit{};
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY;
}

/// While it lives, a write of the calling thread that meets the file size limit only fails:
/// SIGXFSZ is held back from the thread, and the one that such a write raised is taken back
/// before the thread's signal mask is as before. Where a writer that goes on without the
/// append lock, or another process, appends between this writer's look at the end of the
/// file and its write, the write may start at the limit. The disposition of SIGXFSZ is the
/// application's and stays untouched; a thread that holds SIGXFSZ back already is left so.
class Size_limit_guard {
 public:
  Size_limit_guard() noexcept {
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGXFSZ);
    held_ = ::pthread_sigmask(SIG_BLOCK, &only, &before_) == 0 && sigismember(&before_, SIGXFSZ) == 0;
  }
  ~Size_limit_guard() {
    if (!held_) return;
    int const error = errno;
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, SIGXFSZ);
    timespec const now{0, 0};
    for (;;) {
      int const taken = ::sigtimedwait(&only, nullptr, &now);
      if (taken != SIGXFSZ && !(taken < 0 && errno == EINTR)) break;
    }
    ::pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    errno = error;
  }
  Size_limit_guard(Size_limit_guard const&) = delete;
  Size_limit_guard& operator=(Size_limit_guard const&) = delete;

 private:
  sigset_t before_{};
  bool held_{false};
};

/// Whether `size` bytes more fit below the file size limit on `fd` (always where it is no
/// regular file), so that writing them raises no SIGXFSZ.
bool fits_below_limit(int fd, std::size_t size) noexcept {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return true;
  int const flags = ::fcntl(fd, F_GETFL);
  off_t const at = flags >= 0 && (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
  return at < 0 || room_below_limit(at, size) == size;
}

/// Writes the sink's own lines to standard error, each whole or, where a file size limit
/// leaves no room for it, not at all.
void report(std::string const& lines) {
  std::fflush(stderr);
  if (!fits_below_limit(STDERR_FILENO, lines.size())) return;
  Size_limit_guard const guard;  // another process may write to the same file meanwhile
  std::fputs(lines.c_str(), stderr);
  std::fflush(stderr);
}

void report_failed_write() { report("Error occured during stream output operation\n"); }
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
    if (char const* why = open_file(true); why != nullptr) {
      report("Invalid output file location, opening the file failed\nlogging: " + path_ + ": " + why + "\n");
      return;
    }
    // Room for a full buffer, or for one record of the greatest length, so that a finish
    // never allocates.
    buffer_.reserve(std::max(kBufferSize, sizeof(Storage_header) + Dlt_msg::kMaxMessageLength));
  }

  OutputFile::~OutputFile() { close(); }

  // Every writer shows itself by a lock far behind the end of the file for as long as it
  // has the file open, so that an opener can tell whether it is the only one; the check and
  // the emptying happen under the append lock, so that no append comes between them.
  // Records are appended by the kernel (O_APPEND), so that they never overlap, also where a
  // writer goes on without the append lock. A FIFO or socket is refused without blocking:
  // records could not be kept whole in it.
  char const* OutputFile::open_file(bool empty) {
    int constexpr kFlags = O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    int fd = ::open(path_.c_str(), O_RDWR | kFlags, 0666);
    if (fd < 0 && errno == EACCES) fd = ::open(path_.c_str(), O_WRONLY | kFlags, 0666);
    fd = tovo::core::detail::above_standard(fd);
    if (fd < 0) return std::strerror(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISCHR(info.st_mode))) {
      ::close(fd);
      return "neither a regular file nor a device";
    }
    if (int const flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    regular_ = S_ISREG(info.st_mode);
    shown_ = show_writer(fd, flocked_);
    if (empty) {
      Append_lock const lock{fd};
      patient_ = lock.held() || !lock.waited_out();
      if ((lock.held() || lock.lockless()) && !others_there(fd, flocked_)) static_cast<void>(::ftruncate(fd, 0));
    }
    fd_ = fd;
    return nullptr;
  }

  void OutputFile::restart_after_fork() {
    forked_ = false;
    buffer_.clear();
    torn_ = false;
    if (fd_ < 0) return;
    int const inherited = fd_;
    fd_ = -1;
    flocked_ = false;  // the parent's
    patient_ = true;
    static_cast<void>(open_file(false));
    ::close(inherited);
  }

  // A forked child that wrote nothing leaves the file alone: the inherited descriptor and
  // the buffered records are the parent's.
  void OutputFile::close() {
    std::lock_guard<Adaptive_mutex> lock{sink_mutex()};
    if (forked_) {
      forked_ = false;
      buffer_.clear();
      torn_ = false;
    } else if (fd_ >= 0) {
      if (!flush()) report_failed_write();
      cut_torn();
    }
    if (fd_ >= 0) ::close(fd_);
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

  std::chrono::nanoseconds OutputFile::append_wait() const noexcept {
    return patient_ ? std::chrono::nanoseconds{kAppendWait} : std::chrono::nanoseconds{0};
  }

  // Cut only under the append lock, and only while the torn bytes are still the last ones.
  void OutputFile::cut_torn() {
    if (!torn_) return;
    Append_lock const lock{fd_, append_wait()};
    if (!lock.held()) return;
    if (::lseek(fd_, 0, SEEK_END) == torn_end_ && ::ftruncate(fd_, end_) != 0) return;
    torn_ = false;
  }

  bool OutputFile::flush() {
    if (buffer_.empty()) return true;
    if (!shown_) shown_ = show_writer(fd_, flocked_);
    Append_lock const lock{fd_, append_wait()};
    patient_ = lock.held() || !lock.waited_out();
    off_t const end = ::lseek(fd_, 0, SEEK_END);
    std::size_t const size = buffer_.size();
    // Only under a file size limit are the records walked, to find the whole ones that fit.
    bool const limited = regular_ && size_limited();
    std::size_t room = limited ? room_below_limit(end, size) : size;
    if (room < size) room = whole_records(buffer_.data(), room);
    std::size_t written = 0;
    if (end >= 0 && limited) {
      Size_limit_guard const guard;
      written = write_all(fd_, buffer_.data(), room);
    } else if (end >= 0) {
      written = write_all(fd_, buffer_.data(), room);
    }
    failed_ = written != size;
    std::size_t const kept = failed_ ? whole_records(buffer_.data(), written) : written;
    end_ = std::max<off_t>(end, 0) + static_cast<off_t>(kept);
    if (kept != written) {
      torn_end_ = end_ + static_cast<off_t>(written - kept);
      torn_ = !lock.held() || ::ftruncate(fd_, end_) != 0;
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
