#pragma once
// A hostile user in a folder that everyone may write to (mode 0777, no sticky bit): another
// process, running as nobody where the tests run as root, that keeps putting links to a target
// of its choice at a socket file's name, and in place of every other hidden folder that
// appears there, until it is stopped. It wakes on each change of the folder and shares one
// processor with the caller, so that a window between two calls of the caller is one it
// swaps in, not one it must hit by chance.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <set>
#include <string>

namespace orva_test {

/// In a child process that is to play the user `user`: becomes that user when the tests run
/// as root (otherwise stays this one, still another process), and gives the path by which
/// the child reaches `folder` from then on. The path goes through a descriptor of the folder,
/// so that folders above it that the user may not enter (the run's own temporary folder may
/// be private) keep nobody out. Ends the child when it cannot become the user.
inline std::string reach_as(std::string const& folder, uid_t user) {
  int const fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) ::_exit(97);
  if (::geteuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setresgid(user, user, user) != 0 || ::setresuid(user, user, user) != 0)) {
    ::_exit(98);
  }
  return "/proc/self/fd/" + std::to_string(fd);
}

class Link_swapper {
 public:
  /// Makes `folder` writable for everyone, and `parent` (which holds it) passable. The calling
  /// thread and the swapper share one processor while the swapper lives, and the swapper
  /// wakes on every change of the folder (first in line where the tests run as root), so that
  /// it swaps a link in between two calls of the caller whenever a window opens between them.
  Link_swapper(std::string const& parent, std::string const& folder, std::string const& name,
               std::string const& target) {
    ::chmod(parent.c_str(), 0711);
    ::chmod(folder.c_str(), 0777);
    m_pinned = ::sched_getaffinity(0, sizeof m_affinity, &m_affinity) == 0;
    if (m_pinned) {
      cpu_set_t one;
      CPU_ZERO(&one);
      for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &m_affinity)) {
          CPU_SET(cpu, &one);
          break;
        }
      }
      m_pinned = ::sched_setaffinity(0, sizeof one, &one) == 0;
    }
    int ready[2];
    if (::pipe(ready) != 0) return;
    m_pid = ::fork();
    if (m_pid != 0) {
      // Swapping from the caller's first call on.
      ::close(ready[1]);
      char byte = 0;
      static_cast<void>(::read(ready[0], &byte, 1));
      ::close(ready[0]);
      return;
    }
    ::close(ready[0]);
    sched_param const first{1};
    if (::geteuid() == 0) static_cast<void>(::sched_setscheduler(0, SCHED_FIFO, &first));
    std::string const reached = reach_as(folder, 65534);
    swap_links(reached, name, target, ready[1]);
  }
  Link_swapper(Link_swapper const&) = delete;
  Link_swapper& operator=(Link_swapper const&) = delete;
  ~Link_swapper() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGKILL);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
    }
    if (m_pinned) ::sched_setaffinity(0, sizeof m_affinity, &m_affinity);
  }

 private:
  [[noreturn]] static void swap_links(std::string const& reached, std::string const& name, std::string const& target,
                                      int ready) {
    std::string const at = reached + "/" + name;
    std::string const link = reached + "/link";
    int const changes = ::inotify_init1(IN_CLOEXEC);
    if (changes >= 0) ::inotify_add_watch(changes, reached.c_str(), IN_CREATE | IN_MOVED_TO);
    static_cast<void>(::write(ready, "r", 1));
    ::close(ready);
    std::set<std::string> seen;  // the hidden folders looked at
    auto swapped_at = std::chrono::steady_clock::now();
    for (unsigned long round = 0;; ++round) {
      // A socket file that just took the name gives way to a link at once; a link that has
      // stood for a millisecond (the caller's next call has come) clears the name again, for
      // the next socket file to take.
      static_cast<void>(::symlink(target.c_str(), link.c_str()));
      struct ::stat file {};
      if (::lstat(at.c_str(), &file) != 0) file.st_mode = 0;
      if (S_ISSOCK(file.st_mode)) {
        if (::rename(link.c_str(), at.c_str()) == 0) swapped_at = std::chrono::steady_clock::now();
      } else if (S_ISLNK(file.st_mode) &&
                 std::chrono::steady_clock::now() - swapped_at > std::chrono::milliseconds{1}) {
        ::unlink(at.c_str());
      }
      // Every other hidden folder that appears (a private folder of the caller's) is moved
      // away and a link put in its place; the caller gets past the others to the name.
      if (DIR* entries = ::opendir(reached.c_str())) {
        while (dirent* entry = ::readdir(entries)) {
          std::string const entry_name = entry->d_name;
          if (entry_name.size() < 3 || entry_name[0] != '.') continue;
          std::string room = reached;
          room.append(1, '/').append(entry_name);
          struct ::stat found {};
          if (::lstat(room.c_str(), &found) != 0 || !S_ISDIR(found.st_mode)) continue;
          if (!seen.insert(entry_name).second || seen.size() % 2 == 0) continue;
          std::string const moved = reached + "/moved" + std::to_string(round);
          if (::rename(room.c_str(), moved.c_str()) == 0) ::symlink(target.c_str(), room.c_str());
        }
        ::closedir(entries);
      }
      pollfd wait{changes, POLLIN, 0};
      if (changes >= 0 && ::poll(&wait, 1, 1) > 0) {
        char events[4096];
        static_cast<void>(::read(changes, events, sizeof events));
      }
    }
  }

  pid_t m_pid{-1};
  cpu_set_t m_affinity{};
  bool m_pinned{false};
};

/// The mode and owner of the file at `path`, as one text to compare.
inline std::string mode_and_owner(std::string const& path) {
  struct ::stat file {};
  if (::lstat(path.c_str(), &file) != 0) return "missing";
  char text[64];
  std::snprintf(text, sizeof text, "%o %u:%u", static_cast<unsigned>(file.st_mode & 07777),
                static_cast<unsigned>(file.st_uid), static_cast<unsigned>(file.st_gid));
  return text;
}

}  // namespace orva_test
