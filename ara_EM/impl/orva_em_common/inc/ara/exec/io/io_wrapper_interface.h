#pragma once
/// The system calls of the execution-management libraries, as a replaceable object so that
/// tests can script failures. Each operation has the signature of the libc function of the
/// same name. The transport functions take the wrapper as an owning std::unique_ptr; an
/// empty pointer means a new default Io_wrapper. The slot order is part of the interface.

#include <poll.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdint>

namespace ara::exec::io {

class Io_wrapper_interface_common {
 public:
  virtual ~Io_wrapper_interface_common() = default;

  virtual int do_accept(int fd, sockaddr* address, unsigned int* length) = 0;
  virtual int do_bind(int fd, sockaddr const* address, unsigned int length) = 0;
  virtual int do_connect(int fd, sockaddr const* address, unsigned int length) = 0;
  virtual int do_fcntl(int fd, int command, int argument) = 0;
  virtual int do_listen(int fd, int backlog) = 0;
  virtual std::int64_t do_read(int fd, void* buffer, unsigned long count) = 0;
  virtual int do_poll(pollfd* fds, unsigned long count, int timeout_ms) = 0;
  virtual std::int64_t do_send(int fd, void const* buffer, unsigned long length, int flags) = 0;
  virtual int do_socket(int domain, int type, int protocol) = 0;
  virtual int do_close(int fd) = 0;
  virtual int do_unlink(char const* path) = 0;
  virtual char* do_getenv(char const* name) = 0;
  virtual int do_chown(char const* path, unsigned int owner, unsigned int group) = 0;
  virtual int do_chmod(char const* path, unsigned int mode) = 0;
  virtual int do_waitpid(int pid, int* status, int options) = 0;
  virtual int do_pipe(int* fds) = 0;
  virtual int do_sigaction(int signal, struct sigaction const* action, struct sigaction* previous) = 0;
  virtual int do_sigemptyset(sigset_t* set) = 0;
  /// The errno that the last call left, kept by the wrapper.
  virtual int get_errno() const = 0;
  virtual int do_killpg(int process_group, int signal) = 0;
  virtual int do_fork() = 0;
  virtual void do_exit(int status) const = 0;
  virtual int do_execvp(char const* file, char* const* arguments) = 0;
  virtual int do_sigprocmask(int how, sigset_t const* set, sigset_t* previous) = 0;
  virtual int do_setpgid(int pid, int process_group) = 0;

 protected:
  Io_wrapper_interface_common() = default;
  Io_wrapper_interface_common(Io_wrapper_interface_common const&) = default;
  Io_wrapper_interface_common& operator=(Io_wrapper_interface_common const&) = default;
};

/// The type that the transport takes.
class Io_wrapper_interface : public Io_wrapper_interface_common {};

}  // namespace ara::exec::io
