#include "tovo/kiv/ipc/common/socket_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace tovo::kiv::ipc::common::socket_file {
namespace {

constexpr char const* socket_name = "s";
constexpr char const* left_over_name = "l";
constexpr int lock_tries = 100;  // one millisecond apart: a replacement holds the lock briefly

// A descriptor that closes itself.
class Fd {
 public:
  explicit Fd(int fd = -1) noexcept : m_fd{fd} {}
  Fd(Fd const&) = delete;
  Fd& operator=(Fd const&) = delete;
  ~Fd() {
    if (m_fd >= 0) ::close(m_fd);
  }
  int get() const noexcept { return m_fd; }
  explicit operator bool() const noexcept { return m_fd >= 0; }

 private:
  int m_fd;
};

bool same(struct ::stat const& file, Placed const& placed) noexcept {
  return file.st_dev == placed.device && file.st_ino == placed.inode;
}

bool stat_at(int dir, char const* name, Placed& placed) noexcept {
  struct ::stat file {};
  if (::fstatat(dir, name, &file, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (!S_ISSOCK(file.st_mode)) {
    errno = EADDRINUSE;
    return false;
  }
  placed = Placed{file.st_dev, file.st_ino, ::getpid()};
  return true;
}

// Moves `from` in `from_dir` to `to` in `to_dir` only if nothing stands at `to`.
int move_without_replacing(int from_dir, char const* from, int to_dir, char const* to) noexcept {
  if (::renameat2(from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // A file system without the flag: a hard link is made only where nothing stands, too.
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return errno;
  ::unlinkat(from_dir, from, 0);
  return 0;
}

// A private folder beside the name: made by this process, owned by its user, mode 0700, and
// held by descriptor, so that nobody but its user can put anything into it.
class Room {
 public:
  Room(int dir, std::string const& base) noexcept : m_dir{dir} {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 16 && m_fd < 0; ++attempt) {
      timespec now{};
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      std::snprintf(m_name, sizeof m_name, ".%.24s.%d.%x.%lx", base.c_str(), static_cast<int>(::getpid()),
                    counter.fetch_add(1), static_cast<unsigned long>(now.tv_nsec));
      if (::mkdirat(dir, m_name, 0700) != 0) {
        if (errno == EEXIST) continue;
        return;
      }
      m_fd = ::openat(dir, m_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct ::stat folder {};
      if (m_fd < 0 || ::fstat(m_fd, &folder) != 0) {
        int const error = errno;
        close_fd();
        errno = error;
        return;
      }
      if (!S_ISDIR(folder.st_mode) || folder.st_uid != ::geteuid() || ::fchmod(m_fd, 0700) != 0) {
        close_fd();  // someone put a folder of their own at the name: it is not ours to remove
        errno = EACCES;
        return;
      }
    }
  }
  Room(Room const&) = delete;
  Room& operator=(Room const&) = delete;
  ~Room() {
    if (m_fd < 0) return;
    ::unlinkat(m_fd, socket_name, 0);
    ::unlinkat(m_fd, left_over_name, 0);
    close_fd();
    ::unlinkat(m_dir, m_name, AT_REMOVEDIR);  // fails, harmlessly, on anything but an empty folder
  }
  int fd() const noexcept { return m_fd; }

  // Binds `fd` to the socket file in the room, through the room's descriptor where the
  // process's own descriptors can be named.
  int bind(int fd, std::string const& folder) const noexcept {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", m_fd, socket_name);
    if (::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0) return 0;
    if (errno != ENOENT && errno != ENOTDIR) return errno;
    int const written =
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s/%s/%s", folder.c_str(), m_name, socket_name);
    if (written < 0 || static_cast<std::size_t>(written) >= sizeof address.sun_path) return ENAMETOOLONG;
    // By path, a swapped folder name would take the file elsewhere; what follows acts through
    // the room's descriptor and finds no socket file there.
    if (::bind(fd, reinterpret_cast<sockaddr const*>(&address), sizeof address) == 0) return 0;
    return errno;
  }

 private:
  void close_fd() noexcept {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
  }

  int m_dir;
  int m_fd{-1};
  char m_name[64] = {};
};

// Holds the folder's lock, which every replacement of a left-over takes; a lock that another
// holds for longer than a replacement takes is not waited for.
class Folder_lock {
 public:
  explicit Folder_lock(int dir) noexcept : m_dir{dir} {
    for (int attempt = 0; attempt < lock_tries; ++attempt) {
      if (::flock(dir, LOCK_EX | LOCK_NB) == 0) {
        m_held = true;
        return;
      }
      if (errno != EWOULDBLOCK && errno != EINTR) return;
      timespec const pause{0, 1000000};
      ::nanosleep(&pause, nullptr);
    }
  }
  Folder_lock(Folder_lock const&) = delete;
  Folder_lock& operator=(Folder_lock const&) = delete;
  ~Folder_lock() {
    if (m_held) ::flock(m_dir, LOCK_UN);
  }
  bool held() const noexcept { return m_held; }

 private:
  int m_dir;
  bool m_held{false};
};

// True when the socket file at `path` takes no connection: its process has ended. The probe
// sends nothing and does not wait.
bool nobody_listens(std::string const& path) noexcept {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  Fd probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (!probe) return false;
  int result = 0;
  do {
    result = ::connect(probe.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == ECONNREFUSED;
}

// Puts the room's socket file at the name of a left-over socket file, the left-over being the
// same file before and after the probe and when it is taken away; anything else is left, or
// put back, where it stood.
int replace_left_over(int dir, char const* base, std::string const& path, Room const& room) noexcept {
  Folder_lock const lock{dir};
  if (!lock.held()) return EADDRINUSE;
  Placed before{};
  Placed after{};
  if (!stat_at(dir, base, before))
    return errno == ENOENT ? move_without_replacing(room.fd(), socket_name, dir, base) : EADDRINUSE;
  if (!nobody_listens(path) || !stat_at(dir, base, after) ||
      !(after.device == before.device && after.inode == before.inode)) {
    return EADDRINUSE;
  }
  if (::renameat(dir, base, room.fd(), left_over_name) != 0) return errno == ENOENT ? EADDRINUSE : errno;
  struct ::stat taken {};
  if (::fstatat(room.fd(), left_over_name, &taken, AT_SYMLINK_NOFOLLOW) != 0 || !same(taken, before)) {
    move_without_replacing(room.fd(), left_over_name, dir, base);
    return EADDRINUSE;
  }
  ::unlinkat(room.fd(), left_over_name, 0);
  int const moved = move_without_replacing(room.fd(), socket_name, dir, base);
  return moved == EEXIST ? EADDRINUSE : moved;
}

}  // namespace

int place(int fd, std::string const& path, Setup const& setup, Placed& placed) noexcept {
  std::string::size_type const slash = path.rfind('/');
  std::string const folder = slash == std::string::npos ? std::string{"."} : slash == 0 ? "/" : path.substr(0, slash);
  std::string const base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return EINVAL;
  Fd const dir{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
  if (!dir) return errno;
  errno = 0;
  Room const room{dir.get(), base};
  if (room.fd() < 0) return errno != 0 ? errno : EEXIST;
  if (int const error = room.bind(fd, folder)) return error;
  if (setup.owner &&
      ::fchownat(room.fd(), socket_name, setup.owner->user, setup.owner->group, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno;
  }
  if (setup.mode && ::fchmodat(room.fd(), socket_name, *setup.mode, 0) != 0) return errno;
  if (!stat_at(room.fd(), socket_name, placed)) return errno;
  if ((setup.listen != nullptr ? setup.listen : ::listen)(fd, setup.backlog) != 0) return errno;
  int const moved = move_without_replacing(room.fd(), socket_name, dir.get(), base.c_str());
  if (moved != EEXIST) return moved;
  if (!setup.replace_stale) return EADDRINUSE;
  return replace_left_over(dir.get(), base.c_str(), path, room);
}

void remove_if_placed(std::string const& path, Placed const& placed) noexcept {
  struct ::stat file {};
  if (placed.process != ::getpid()) return;  // the file is the parent's, which goes on listening
  if (::lstat(path.c_str(), &file) == 0 && same(file, placed)) ::unlink(path.c_str());
}

}  // namespace tovo::kiv::ipc::common::socket_file
