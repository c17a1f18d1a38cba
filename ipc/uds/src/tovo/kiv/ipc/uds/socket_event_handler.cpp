#include "tovo/kiv/ipc/uds/socket_event_handler.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <ctime>

#include "tovo/core/detail/unique_fd.h"
#include "tovo/osal/posix.h"

namespace tovo::kiv::ipc::uds {

namespace {
enum class SocketEventHandlerType { read, write };

// Writes one byte to a pipe whose read end may be gone, without SIGPIPE reaching the
// process: the signal is blocked for this thread meanwhile, and one that the write raised
// is taken back before the mask is restored.
void write_without_signal(int fd) {
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &pipe_only, &previous);
  sigset_t pending;
  sigpending(&pending);
  bool const was_pending = sigismember(&pending, SIGPIPE) == 1;
  long const written = tovo::osal::posix::write(fd, "x", 1);
  int const error = errno;
  if (written < 0 && error == EPIPE && !was_pending) {
    timespec const no_wait{0, 0};
    while (sigtimedwait(&pipe_only, nullptr, &no_wait) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  // A full pipe (EAGAIN) is already stopped; a closed read end has nothing left to stop.
  ORVA_EXPECTS(written == 1 || error == EPIPE || error == EAGAIN);
}

class Pipe_end final : public detail::Socket_event_handler_base {
 public:
  Pipe_end(int fd, SocketEventHandlerType type) noexcept : m_self_pipe_file_descriptor{fd}, m_pipe_type{type} {}
  Pipe_end(Pipe_end const&) = delete;
  Pipe_end& operator=(Pipe_end const&) = delete;
  ~Pipe_end() override {
    if (m_self_pipe_file_descriptor > -1) tovo::osal::posix::close(m_self_pipe_file_descriptor);
  }

  bool check_socket_event(int socket, Event_flags flags) override {
    ORVA_EXPECTS((m_pipe_type == SocketEventHandlerType::read) && (m_self_pipe_file_descriptor > -1));
    ORVA_EXPECTS(flags == Event_flags::readable || flags == Event_flags::writable);
    short const wanted = flags == Event_flags::readable ? POLLIN : POLLOUT;
    pollfd fd_poll[2] = {{socket, wanted, 0}, {m_self_pipe_file_descriptor, POLLIN, 0}};
    // A signal does not end the wait: stopping is what the pipe is for.
    int ready = 0;
    do {
      ready = tovo::osal::posix::poll(fd_poll, 2, -1);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return false;
    if (fd_poll[1].revents != 0) return false;  // the byte stays: every later wait ends too
    return fd_poll[0].revents != 0;
  }

  // The pipe is shared with a forked child: a child's stop would end the parent's waits for
  // good, so only the process that made the pipe stops through it.
  void stop_check_socket_event() override {
    ORVA_EXPECTS((m_pipe_type == SocketEventHandlerType::write) && (m_self_pipe_file_descriptor > -1));
    if (m_owner != ::getpid()) return;
    if (m_stopped.exchange(true)) return;  // one byte stops for good
    write_without_signal(m_self_pipe_file_descriptor);
  }

 private:
  int m_self_pipe_file_descriptor;
  SocketEventHandlerType m_pipe_type;
  std::atomic<bool> m_stopped{false};
  pid_t const m_owner{::getpid()};
};
}  // namespace

tovo::core::Result<Socket_event_handler_pair, int> create_socket_event_handler() {
  using Made = tovo::core::Result<Socket_event_handler_pair, int>;
  int fds[2] = {-1, -1};
  if (tovo::osal::posix::pipe(fds) != 0) return Made{errno};
  int moving = 0;  // the error of the first end that could not be moved
  for (int& end : fds) {
    end = tovo::core::detail::above_standard(end);
    if (end < 0 && moving == 0) moving = errno;
  }
  if (moving != 0) {
    if (fds[0] >= 0) tovo::osal::posix::close(fds[0]);
    if (fds[1] >= 0) tovo::osal::posix::close(fds[1]);
    return Made{moving};
  }
  // Both ends non-blocking: a wait never reads, and a stop never waits for room.
  if (tovo::osal::posix::fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0 ||
      tovo::osal::posix::fcntl(fds[1], F_SETFL, O_NONBLOCK) != 0) {
    int const error = errno;
    tovo::osal::posix::close(fds[0]);
    tovo::osal::posix::close(fds[1]);
    return Made{error};
  }
  return Socket_event_handler_pair{
      Socket_event_handler{std::make_unique<Pipe_end>(fds[0], SocketEventHandlerType::read)},
      Socket_event_handler{std::make_unique<Pipe_end>(fds[1], SocketEventHandlerType::write)}};
}

}  // namespace tovo::kiv::ipc::uds
