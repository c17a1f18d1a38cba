#pragma once
// A hostile user in a folder that everyone may write to (mode 0777, no sticky bit): another
// process, running as nobody where the tests run as root, that keeps putting links to a target
// of its choice at a socket file's name, and in place of every hidden entry that appears
// there, until it is stopped.

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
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
  /// Makes `folder` writable for everyone, and `parent` (which holds it) passable.
  Link_swapper(std::string const& parent, std::string const& folder, std::string const& name,
               std::string const& target) {
    ::chmod(parent.c_str(), 0711);
    ::chmod(folder.c_str(), 0777);
    m_pid = ::fork();
    if (m_pid != 0) return;
    std::string const reached = reach_as(folder, 65534);
    std::string const at = reached + "/" + name;
    for (unsigned long round = 0;; ++round) {
      // A socket file that just took the name gives way to a link; a link clears the name again.
      struct ::stat file {};
      if (::lstat(at.c_str(), &file) != 0) {
        file.st_mode = 0;
      }
      if (S_ISLNK(file.st_mode)) {
        ::unlink(at.c_str());
      } else if (S_ISSOCK(file.st_mode)) {
        std::string const link = reached + "/link";
        ::unlink(link.c_str());
        if (::symlink(target.c_str(), link.c_str()) == 0) ::rename(link.c_str(), at.c_str());
      }
      if (round % 16 != 0) continue;
      if (DIR* entries = ::opendir(reached.c_str())) {
        while (dirent* entry = ::readdir(entries)) {
          std::string const entry_name = entry->d_name;
          if (entry_name.size() < 3 || entry_name[0] != '.') continue;
          std::string room = reached;
          room.append(1, '/').append(entry_name);
          std::string const moved = reached + "/moved" + std::to_string(round);
          if (::rename(room.c_str(), moved.c_str()) == 0) ::symlink(target.c_str(), room.c_str());
        }
        ::closedir(entries);
      }
    }
  }
  Link_swapper(Link_swapper const&) = delete;
  Link_swapper& operator=(Link_swapper const&) = delete;
  ~Link_swapper() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }

 private:
  pid_t m_pid{-1};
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
