#pragma once
// Socket files in folders that others may write to. A listening socket is bound in a private
// room (a fresh mode-0700 folder beside the name, reached through its descriptor), given its
// owner and mode there, and moved to its name only if nothing stands there; so no link and no
// file that someone else puts at the name between two calls is ever acted on, and the socket
// file never exists at its name with other access than its own. A socket file is removed only
// while it is still the one that was placed.
//
// Compiled into each library that places socket files; its names stay inside that library.

#include <sys/types.h>

#include <optional>
#include <string>

namespace tovo::kiv::ipc::common::socket_file {

#define ORVA_SOCKET_FILE_LOCAL [[gnu::visibility("hidden")]]

/// Which file was placed, and by which process: what a later removal checks before it acts.
struct Placed {
  dev_t device{0};
  ino_t inode{0};
  pid_t process{0};  ///< a forked child's copy of the socket removes nothing
};

struct Owner {
  uid_t user;
  gid_t group;
};

/// How the socket file is made.
struct Setup {
  std::optional<Owner> owner;        ///< given to the file before it takes its name
  std::optional<unsigned> mode;      ///< its exact mode, whatever the umask
  int backlog{0};                    ///< it listens before it takes its name
  int (*listen)(int, int){nullptr};  ///< the call that makes it listen; empty: the system's
  bool replace_stale{false};         ///< a socket file that nobody listens on is replaced
};

/// Binds the unbound socket `fd` at `path` (which fits a socket address) as `setup` says and
/// makes it listen. 0, or the error number: EADDRINUSE when something else holds the name
/// (a live socket, any other file, or a left-over that another is replacing right now).
ORVA_SOCKET_FILE_LOCAL int place(int fd, std::string const& path, Setup const& setup, Placed& placed) noexcept;

/// Removes the file at `path` if it is still the one that `placed` names and this is the
/// process that placed it; call it before the socket is closed, so that no one can take that
/// file for a left-over meanwhile.
ORVA_SOCKET_FILE_LOCAL void remove_if_placed(std::string const& path, Placed const& placed) noexcept;

}  // namespace tovo::kiv::ipc::common::socket_file
