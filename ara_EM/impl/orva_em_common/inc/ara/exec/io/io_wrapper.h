#pragma once
/// The default wrapper: passes every call to libc and keeps the errno it left (after every
/// call, successful or not) for get_errno. Never throws. One wrapper belongs to one thread
/// at a time.

#include "ara/exec/io/io_wrapper_interface.h"

namespace ara::exec::io {

class Io_wrapper : public Io_wrapper_interface {
 public:
  int do_accept(int fd, sockaddr* address, unsigned int* length) override;
  int do_bind(int fd, sockaddr const* address, unsigned int length) override;
  int do_connect(int fd, sockaddr const* address, unsigned int length) override;
  int do_fcntl(int fd, int command, int argument) override;
  int do_listen(int fd, int backlog) override;
  std::int64_t do_read(int fd, void* buffer, unsigned long count) override;
  int do_poll(pollfd* fds, unsigned long count, int timeout_ms) override;
  std::int64_t do_send(int fd, void const* buffer, unsigned long length, int flags) override;
  int do_socket(int domain, int type, int protocol) override;
  int do_close(int fd) override;
  int do_unlink(char const* path) override;
  char* do_getenv(char const* name) override;
  int do_chown(char const* path, unsigned int owner, unsigned int group) override;
  int do_chmod(char const* path, unsigned int mode) override;
  int do_waitpid(int pid, int* status, int options) override;
  int do_pipe(int* fds) override;
  int do_sigaction(int signal, struct sigaction const* action, struct sigaction* previous) override;
  int do_sigemptyset(sigset_t* set) override;
  int get_errno() const override;
  int do_killpg(int process_group, int signal) override;
  int do_fork() override;
  void do_exit(int status) const override;
  int do_execvp(char const* file, char* const* arguments) override;
  int do_sigprocmask(int how, sigset_t const* set, sigset_t* previous) override;
  int do_setpgid(int pid, int process_group) override;

 private:
  template <class Result>
  Result keep_errno(Result result) noexcept;

  int m_errno{0};
};

}  // namespace ara::exec::io
