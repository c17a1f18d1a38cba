#include "orva/platform/exec_manager.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <iostream>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "ara/exec/json_file_parser.h"
#include "ara/exec/message_codec.h"
#include "tovo/kiv/configuration/detail/bounded_json.h"

namespace orva::platform {

using ara::exec::MessageId;
using ara::exec::to_number;

namespace {

constexpr std::size_t kMaxBuffered = std::size_t{1} << 20U;
/// How long the listeners wait while the process is out of descriptors or memory.
constexpr int kBackoffMs = 100;

/// The client kinds, in the order of the listeners.
enum Kind : std::size_t { kExecution, kState, kRecovery, kProcessEvents, kGroupEvents, kHandshake, kKinds };
constexpr char const* kSocketNames[kKinds] = {
    "execution_client.0.sock",
    "state_client.0.sock",
    "recovery_action_client.0.sock",
    "process_notification_client.0.sock",
    "functiongroup_notification_client.0.sock",
    "handshake_client.0.sock",
};

[[noreturn]] void fail(std::string const& what) { throw std::system_error{errno, std::system_category(), what}; }

void set_non_blocking(int fd) {
  int const flags = ::fcntl(fd, F_GETFL, 0);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) fail("fcntl");
}

bool fill(sockaddr_un& address, std::string const& path) {
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

/// Whether the socket file at `path` is left over from an ended manager: nobody listens on
/// it. The probe sends nothing and does not wait; anything but a refusal means in use.
bool is_stale_socket(std::string const& path) {
  struct stat file {};
  if (::lstat(path.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode)) return false;
  sockaddr_un address{};
  if (!fill(address, path)) return false;
  tovo::core::detail::Unique_fd probe{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
  if (!probe) return false;
  int result = 0;
  do {
    result = ::connect(probe.get(), reinterpret_cast<sockaddr const*>(&address), sizeof address);
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == ECONNREFUSED;
}

/// A folder beside the sockets that only this process can enter, held by its descriptor, so
/// that no rename or link of anyone else changes what its names reach. Removed with its
/// socket by the destructor.
class Private_dir {
 public:
  explicit Private_dir(std::string const& beside) : m_path{beside + "/.orva-em.XXXXXX"} {
    if (::mkdtemp(m_path.data()) == nullptr) fail("mkdtemp(" + m_path + ")");
    m_fd.reset(::open(m_path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat folder {};
    if (!m_fd || ::fstat(m_fd.get(), &folder) != 0 || folder.st_uid != ::geteuid() || (folder.st_mode & 077) != 0) {
      ::rmdir(m_path.c_str());
      throw std::runtime_error{"mkdtemp(" + m_path + "): the folder was swapped"};
    }
  }
  ~Private_dir() {
    ::unlinkat(m_fd.get(), kName, 0);
    ::rmdir(m_path.c_str());  // at worst an empty folder that someone put in its place
  }
  Private_dir(Private_dir const&) = delete;
  Private_dir& operator=(Private_dir const&) = delete;

  static constexpr char const* kName = "s";
  int fd() const noexcept { return m_fd.get(); }
  /// The socket's name, reached through the folder's descriptor.
  std::string socket_path() const { return "/proc/self/fd/" + std::to_string(m_fd.get()) + "/" + kName; }

 private:
  std::string m_path;
  tovo::core::detail::Unique_fd m_fd;
};

/// An exclusive lock on a folder while managers take their names in it, so that two that
/// start at once do it in turn and neither replaces a socket that the other has just put in
/// place. Anyone who may read the folder could hold the lock for ever: after a second the
/// manager goes on without it. Released with the object.
class Folder_lock {
 public:
  explicit Folder_lock(std::string const& folder)
      : m_fd{::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK)} {
    if (!m_fd) return;  // binding there fails with its own error
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::seconds{1};
    while (::flock(m_fd.get(), LOCK_EX | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds{2});
    }
  }

 private:
  tovo::core::detail::Unique_fd m_fd;
};

std::string id_only(MessageId id) { return ara::exec::serialize_only_id(to_number(id)); }

/// The raw name after the identifier's line.
std::string name_of(std::string const& message) {
  auto const newline = message.find('\n');
  return newline == std::string::npos ? std::string{} : message.substr(newline + 1);
}

}  // namespace

struct Exec_manager::Client {
  tovo::core::detail::Unique_fd fd;
  std::size_t kind;
  std::string input;
  std::string output;
  std::string process_name;
  bool all_processes{false};
  std::set<std::string> processes;
  std::set<std::string> groups;
  bool dropped{false};  // closed at the end of the round
};

Exec_manager::Exec_manager(std::string socket_dir, std::vector<ara::exec::FunctionGroup> groups)
    : m_socket_dir{std::move(socket_dir)}, m_groups{std::move(groups)} {
  int wake[2];
  if (::pipe(wake) != 0) fail("pipe");
  m_wake_read.reset(wake[0]);
  m_wake_write.reset(wake[1]);
  set_non_blocking(m_wake_read.get());
  Folder_lock const taking_names{m_socket_dir};
  for (char const* name : kSocketNames)
    m_listeners.push_back(listen_at(m_socket_dir + "/" + name));
}

Exec_manager::~Exec_manager() {
  // Still listening here, so a successor takes none of these names meanwhile: what is still
  // ours goes, a successor's socket or anything else at the name stays.
  for (Listener const& listener : m_listeners) {
    struct stat file {};
    if (::lstat(listener.path.c_str(), &file) == 0 && file.st_dev == listener.device && file.st_ino == listener.inode) {
      ::unlink(listener.path.c_str());
    }
  }
}

Exec_manager::Listener Exec_manager::listen_at(std::string const& path) const {
  sockaddr_un address{};
  if (!fill(address, path)) throw std::runtime_error{"socket path too long: " + path};
  Listener listener{tovo::core::detail::Unique_fd{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)}, path, 0, 0};
  if (!listener.fd) fail("socket");
  // The socket is made in a folder that nobody else can enter, given its mode there (whoever
  // may enter the socket folder may connect, whatever the umask), and linked into place:
  // a link never replaces what stands at the name, and no mode is changed by a path that
  // another user could swap.
  Private_dir const made{m_socket_dir};
  sockaddr_un private_address{};
  if (!fill(private_address, made.socket_path())) throw std::runtime_error{"socket path too long: " + path};
  if (::bind(listener.fd.get(), reinterpret_cast<sockaddr*>(&private_address), sizeof private_address) != 0) {
    fail("bind(" + path + ")");
  }
  struct stat file {};
  if (::fchmodat(made.fd(), Private_dir::kName, 0666, 0) != 0 ||
      ::fstatat(made.fd(), Private_dir::kName, &file, AT_SYMLINK_NOFOLLOW) != 0) {
    fail("chmod(" + path + ")");
  }
  if (::listen(listener.fd.get(), 16) != 0) fail("listen(" + path + ")");
  auto const link_into_place = [&] { return ::linkat(made.fd(), Private_dir::kName, AT_FDCWD, path.c_str(), 0) == 0; };
  if (!link_into_place()) {
    // Only a socket that an ended manager left behind is replaced.
    if (errno != EEXIST) fail("bind(" + path + ")");
    if (!is_stale_socket(path)) {
      throw std::runtime_error{"bind(" + path + "): the name is in use (a live manager's socket, or no socket)"};
    }
    ::unlink(path.c_str());
    if (!link_into_place()) fail("bind(" + path + ")");
  }
  listener.device = file.st_dev;
  listener.inode = file.st_ino;
  set_non_blocking(listener.fd.get());
  return listener;
}

std::vector<ara::exec::FunctionGroup> Exec_manager::load_function_groups(std::string const& path) {
  nlohmann::json document = ara::exec::Json_file_parser{path}.parse_file();
  // It goes without taking memory, as tear_down lets it, also when it is of the wrong shape.
  tovo::kiv::configuration::detail::Partial_result const release{document};
  std::vector<ara::exec::FunctionGroup> groups;
  for (auto const& entry : document.at("function_groups")) {
    ara::exec::FunctionGroup group{entry.at("name").get<std::string>()};
    for (auto const& state : entry.at("states")) {
      group.add_state(std::make_unique<ara::exec::FunctionGroupState>(state.get<std::string>(), nullptr));
    }
    if (group.states().empty()) throw std::runtime_error{"function group without states in " + path};
    group.set_current_state(entry.value("initial", group.states().front()->meta_model_identifier()));
    groups.push_back(std::move(group));
  }
  return groups;
}

void Exec_manager::stop() noexcept {
  char const wake = 'x';
  static_cast<void>(::write(m_wake_write.get(), &wake, 1));
}

void Exec_manager::run() {
  // After stop(), what has already arrived is still served, in a few more rounds at most
  // (a client that keeps sending does not hold the manager), then run returns.
  constexpr int kRoundsAfterStop = 4;
  int rounds_after_stop = -1;
  bool backing_off = false;  // out of descriptors: the listeners wait a while
  while (true) {
    std::vector<pollfd> fds = poll_set();
    if (backing_off) {
      for (std::size_t kind = 0; kind < kKinds; ++kind)
        fds[kind + 1].fd = -1;
    }
    int const timeout = rounds_after_stop >= 0 ? 0 : (backing_off ? kBackoffMs : -1);
    int const ready = ::poll(fds.data(), fds.size(), timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    bool const woken = fds[0].revents != 0;
    if (woken) {
      char drained[16];
      while (::read(m_wake_read.get(), drained, sizeof drained) > 0) {
      }
      if (rounds_after_stop < 0) rounds_after_stop = 0;
    }
    if (rounds_after_stop >= 0 && (ready <= (woken ? 1 : 0) || rounds_after_stop++ == kRoundsAfterStop)) return;
    backing_off = !serve(fds);
  }
}

std::vector<pollfd> Exec_manager::poll_set() const {
  // The wake-up pipe, then the listeners in the order of the kinds, then the clients.
  std::vector<pollfd> fds{{m_wake_read.get(), POLLIN, 0}};
  for (Listener const& listener : m_listeners)
    fds.push_back({listener.fd.get(), POLLIN, 0});
  for (auto const& [fd, client] : m_clients) {
    fds.push_back({fd, static_cast<short>(POLLIN | (client->output.empty() ? 0 : POLLOUT)), 0});
  }
  return fds;
}

bool Exec_manager::serve(std::vector<pollfd> const& fds) {
  bool accepting = true;
  for (std::size_t kind = 0; kind < kKinds; ++kind) {
    if ((fds[kind + 1].revents & POLLIN) != 0 && accepting) accepting = accept_client(kind);
  }
  // Subscriptions first: a client that subscribes and then asks for a change on another
  // connection gets the notification of that change.
  for (bool subscribers : {true, false}) {
    for (std::size_t i = kKinds + 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      auto it = m_clients.find(fds[i].fd);
      if (it == m_clients.end()) continue;
      Client& client = *it->second;
      if ((client.kind == kProcessEvents || client.kind == kGroupEvents) != subscribers) continue;
      bool keep = !client.dropped;
      if (keep && (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) keep = read_client(client);
      if (keep && (fds[i].revents & POLLOUT) != 0) keep = flush_client(client);
      if (!keep) client.dropped = true;
    }
  }
  for (auto it = m_clients.begin(); it != m_clients.end();) {
    if (it->second->dropped) {
      it = m_clients.erase(it);  // closes the client's socket
    } else {
      ++it;
    }
  }
  return accepting;
}

bool Exec_manager::accept_client(std::size_t kind) {
  int const fd = ::accept4(m_listeners[kind].fd.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return errno != EMFILE && errno != ENFILE && errno != ENOBUFS && errno != ENOMEM;
  m_clients[fd] = std::make_unique<Client>(Client{tovo::core::detail::Unique_fd{fd}, kind, {}, {}, {}, false, {}, {}});
  return true;
}

bool Exec_manager::read_client(Client& client) {
  char buffer[4096];
  ssize_t const count = ::read(client.fd.get(), buffer, sizeof buffer);
  if (count == 0) return false;
  if (count < 0) return errno == EAGAIN || errno == EINTR;
  client.input.append(buffer, static_cast<std::size_t>(count));
  std::size_t start = 0;
  for (std::size_t nul; (nul = client.input.find('\0', start)) != std::string::npos; start = nul + 1) {
    std::string const message = client.input.substr(start, nul - start);
    if (!message.empty()) handle(client, message);
  }
  client.input.erase(0, start);
  return client.input.size() <= kMaxBuffered && client.output.size() <= kMaxBuffered;
}

bool Exec_manager::flush_client(Client& client) {
  while (!client.output.empty()) {
    ssize_t const sent = ::send(client.fd.get(), client.output.data(), client.output.size(), MSG_NOSIGNAL);
    if (sent < 0) return errno == EAGAIN || errno == EINTR;
    client.output.erase(0, static_cast<std::size_t>(sent));
  }
  return true;
}

void Exec_manager::send(Client& client, std::string const& text) {
  if (client.dropped) return;
  client.output.append(text).push_back('\0');
  // A client that does not read is dropped rather than waited for.
  if (!flush_client(client) || client.output.size() > kMaxBuffered) client.dropped = true;
}

ara::exec::FunctionGroup* Exec_manager::find_group(std::string const& name) {
  auto it = std::find_if(m_groups.begin(), m_groups.end(),
                         [&](ara::exec::FunctionGroup const& g) { return g.meta_model_identifier() == name; });
  return it == m_groups.end() ? nullptr : &*it;
}

void Exec_manager::handle(Client& client, std::string const& message) {
  std::uint32_t id = 0;
  try {
    id = ara::exec::peek_message_id(message);
  } catch (std::exception const&) {
    return;  // not a message of the protocol
  }
  try {
    switch (static_cast<MessageId>(id)) {
      case MessageId::kApplicationHello: {
        ara::exec::Message_application_hello hello;
        ara::exec::deserialize(message, hello);
        client.process_name = hello.process_name;
        std::cout << "exec manager: hello from " << hello.process_name << std::endl;
        break;
      }
      case MessageId::kApplicationReportState: {
        ara::exec::Message_application_report_state report;
        ara::exec::deserialize(message, report);
        send(client, id_only(MessageId::kAcknowledged));
        std::int32_t const state = report.execution_state == ara::exec::ExecutionState::kRunning ? 2 : 3;
        std::cout << "exec manager: " << client.process_name << " reports " << (state == 2 ? "running" : "terminating")
                  << std::endl;
        notify_process(client.process_name, state);
        break;
      }
      case MessageId::kRestartProcess:
      case MessageId::kStopProcess:
      case MessageId::kResetPlatform:
      case MessageId::kSupervisionResponse:
        send(client, id_only(MessageId::kAcknowledged));
        break;
      case MessageId::kSupervisionRequest:
        send(client, ara::exec::serialize(ara::exec::Supervision_request{true}));
        break;
      case MessageId::kRequestProcessEvents:
        client.all_processes = true;
        break;
      case MessageId::kCancelProcessEvents:
        client.all_processes = false;
        client.processes.clear();
        break;
      case MessageId::kRequestProcessEventsByName:
        client.processes.insert(name_of(message));
        break;
      case MessageId::kGetAllProcesses:
        for (auto const& [fd, other] : m_clients) {
          if (other->kind == kExecution && !other->process_name.empty()) notify_process(other->process_name, 2);
        }
        break;
      case MessageId::kRequestFunctionGroupEvents:
        client.groups.insert(name_of(message));
        break;
      case MessageId::kCancelFunctionGroupEvents:
        client.groups.erase(name_of(message));
        break;
      default:
        handle_state_request(client, message, id);
    }
  } catch (std::exception const& e) {
    // A request that cannot be read is answered as an invalid one where an answer is due.
    if (client.kind == kState || client.kind == kRecovery || client.kind == kHandshake) {
      send(client, id_only(MessageId::kInvalidArguments));
    }
  }
}

void Exec_manager::handle_state_request(Client& client, std::string const& message, std::uint32_t id) {
  using namespace ara::exec;
  auto const group_named = [this](std::string const& name) {
    FunctionGroup* group = find_group(name);
    if (group == nullptr) throw std::invalid_argument{"unknown function group " + name};
    return group;
  };
  switch (static_cast<MessageId>(id)) {
    case MessageId::kGetState: {
      Message_get_state_request request;
      deserialize(message, request);
      send(client, serialize(Message_get_state_response{
                       group_named(request.function_group)->get_current_state()->meta_model_identifier()}));
      break;
    }
    case MessageId::kGetPhase: {
      Message_get_phase_request request;
      deserialize(message, request);
      FunctionGroup* group = group_named(request.function_group);
      send(client, serialize(Message_get_phase_response{group->get_current_state()->meta_model_identifier(),
                                                        group->get_state_transition_phase()}));
      break;
    }
    case MessageId::kSetState:
    case MessageId::kSetStateUpdate: {
      Message_set_state_request request;
      if (static_cast<MessageId>(id) == MessageId::kSetState) {
        deserialize(message, request);
      } else {
        Message_set_state_request_update update;
        deserialize(message, update);
        request = {update.function_group, update.state};
      }
      change_state(client, request.function_group, request.state);
      break;
    }
    case MessageId::kGetFunctionGroupInfo: {
      Message_get_fg_info_response response;
      for (FunctionGroup const& group : m_groups)
        response.function_groups.push_back(group.meta_model_identifier());
      send(client, serialize(response));
      break;
    }
    case MessageId::kGetFunctionGroupStates: {
      Message_get_fg_states_request request;
      deserialize(message, request);
      Message_get_fg_states_response response;
      for (auto const& state : group_named(request.function_group)->states()) {
        response.states.push_back(state->meta_model_identifier());
      }
      send(client, serialize(response));
      break;
    }
    case MessageId::kGetInitialMachineStateTransitionResult:
      send(client, id_only(MessageId::kAcknowledged));
      break;
    case MessageId::kGetExecutionError: {
      Message_get_execution_error_request request;
      deserialize(message, request);
      group_named(request.function_group);
      send(client, serialize(Message_get_execution_error_response{0}));
      break;
    }
    case MessageId::kSuspendSystem:
      send(client, serialize(Message_get_suspend_system_response{true}));
      break;
    default:
      break;  // nothing else awaits an answer
  }
}

void Exec_manager::change_state(Client& client, std::string const& group_name, std::string const& state) {
  ara::exec::FunctionGroup* group = find_group(group_name);
  if (group == nullptr || group->find_state(state) == nullptr) {
    send(client, id_only(MessageId::kInvalidArguments));
    return;
  }
  group->set_current_state(state);
  send(client, id_only(MessageId::kAcknowledged));
  std::cout << "exec manager: " << group_name << " is now " << state << std::endl;
  std::string const notification =
      ara::exec::serialize(ara::exec::Message_function_group_state_notification{group_name, state, 0, 0});
  for (auto const& [fd, subscriber] : m_clients) {
    if (subscriber->kind == kGroupEvents && subscriber->groups.count(group_name) != 0) send(*subscriber, notification);
  }
}

void Exec_manager::notify_process(std::string const& name, std::int32_t state) {
  std::string group_state = "-";
  if (!m_groups.empty() && m_groups.front().get_current_state() != nullptr) {
    group_state =
        m_groups.front().meta_model_identifier() + "." + m_groups.front().get_current_state()->meta_model_identifier();
  }
  ara::exec::Message_process_state_notification notification;
  notification.application_id = name.empty() ? "-" : name;
  notification.number_1 = state;
  notification.function_group_state = group_state;
  std::string const text = ara::exec::serialize(notification);
  for (auto const& [fd, subscriber] : m_clients) {
    if (subscriber->kind == kProcessEvents && (subscriber->all_processes || subscriber->processes.count(name) != 0)) {
      send(*subscriber, text);
    }
  }
}

}  // namespace orva::platform
