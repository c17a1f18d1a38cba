#pragma once
// A stand-in for the execution manager, for demos and tests: it listens on the six client
// sockets in one directory, keeps the function groups of a JSON file, answers the requests
// that await an answer and sends the function-group and process state notifications. It
// starts no processes. A client that does not read is dropped once 1 MiB waits for it, so
// the manager never blocks on one. Out of descriptors, it stops accepting for 100 ms at a
// time instead of spinning. run() serves until stop(), which any thread may call; what has
// arrived by then is still served, in a few rounds at most, however busy the clients.
//
// The JSON file: {"function_groups": [{"name": "MachineFG", "states": ["Off", "On"],
// "initial": "Off"}]}; "initial" defaults to the first state.

#include <poll.h>
#include <sys/types.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ara/exec/function_group.h"
#include "tovo/core/detail/unique_fd.h"

namespace orva::platform {

class Exec_manager {
 public:
  /// Binds the sockets; throws std::runtime_error (or std::system_error) when it cannot,
  /// also when a name is taken by a live manager or by anything but a socket. The
  /// destructor removes the socket files that are still its own.
  Exec_manager(std::string socket_dir, std::vector<ara::exec::FunctionGroup> groups);
  ~Exec_manager();
  Exec_manager(Exec_manager const&) = delete;
  Exec_manager& operator=(Exec_manager const&) = delete;

  /// The function groups of a JSON file, each in its initial state.
  static std::vector<ara::exec::FunctionGroup> load_function_groups(std::string const& path);

  void run();
  void stop() noexcept;

 private:
  struct Client;
  struct Listener {
    tovo::core::detail::Unique_fd fd;
    std::string path;
    dev_t device;  // the socket file's identity, so that only our own is removed
    ino_t inode;
  };

  /// A listening socket at `path`, open to everyone who may enter the folder. What stands at
  /// the name is replaced only when it is a socket that nobody listens on.
  Listener listen_at(std::string const& path) const;

  /// What one round of run() polls.
  std::vector<pollfd> poll_set() const;
  /// Accepts, reads and writes what `fds` found ready, then closes the dropped clients.
  /// False when a connection could not be taken for want of descriptors or memory.
  bool serve(std::vector<pollfd> const& fds);
  /// False when the process is out of descriptors or memory: the listeners then wait a
  /// while instead of being asked again at once.
  bool accept_client(std::size_t kind);
  /// False when the client is to be dropped.
  bool read_client(Client& client);
  bool flush_client(Client& client);
  void handle(Client& client, std::string const& message);
  void handle_state_request(Client& client, std::string const& message, std::uint32_t id);
  void change_state(Client& client, std::string const& group, std::string const& state);
  void notify_process(std::string const& name, std::int32_t state);
  void send(Client& client, std::string const& text);
  ara::exec::FunctionGroup* find_group(std::string const& name);

  std::string m_socket_dir;
  std::vector<ara::exec::FunctionGroup> m_groups;
  std::vector<Listener> m_listeners;
  std::map<int, std::unique_ptr<Client>> m_clients;
  tovo::core::detail::Unique_fd m_wake_read;
  tovo::core::detail::Unique_fd m_wake_write;
};

}  // namespace orva::platform
