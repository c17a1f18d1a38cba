/*
 * Forwards each call to the system function of the same name and stores errno at once, so that a
 * caller holding the wrapper can ask for the error later. The stored value is shared by all calls
 * on one object: read get_errno before the next call. Results are passed on unchanged, and
 * interrupted calls are not retried here.
 */
#include "ara/exec/io/io_wrapper.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace ara::exec::io {

template <class Result>
Result Io_wrapper::keep_errno(Result result) noexcept {
  // The system call has already run when this body starts, as it is the argument. Success does not
  // reset errno, so the stored value means something only after a call that reported failure.
  m_errno = errno;
  return result;
}

int Io_wrapper::do_accept(int fd, sockaddr* a, unsigned int* l) { return keep_errno(::accept(fd, a, l)); }
int Io_wrapper::do_bind(int fd, sockaddr const* a, unsigned int l) { return keep_errno(::bind(fd, a, l)); }
int Io_wrapper::do_connect(int fd, sockaddr const* a, unsigned int l) { return keep_errno(::connect(fd, a, l)); }
// The third argument is always an int, which suits commands such as F_SETFL but not those that
// take a pointer.
int Io_wrapper::do_fcntl(int fd, int command, int argument) { return keep_errno(::fcntl(fd, command, argument)); }
int Io_wrapper::do_listen(int fd, int backlog) { return keep_errno(::listen(fd, backlog)); }
std::int64_t Io_wrapper::do_read(int fd, void* b, unsigned long n) { return keep_errno(::read(fd, b, n)); }
int Io_wrapper::do_poll(pollfd* fds, unsigned long n, int timeout_ms) { return keep_errno(::poll(fds, n, timeout_ms)); }
std::int64_t Io_wrapper::do_send(int fd, void const* b, unsigned long n, int f) {
  return keep_errno(::send(fd, b, n, f));
}
int Io_wrapper::do_socket(int domain, int type, int protocol) { return keep_errno(::socket(domain, type, protocol)); }
int Io_wrapper::do_close(int fd) { return keep_errno(::close(fd)); }
int Io_wrapper::do_unlink(char const* path) { return keep_errno(::unlink(path)); }
char* Io_wrapper::do_getenv(char const* name) { return keep_errno(std::getenv(name)); }
int Io_wrapper::do_chown(char const* p, unsigned int o, unsigned int g) { return keep_errno(::chown(p, o, g)); }
int Io_wrapper::do_chmod(char const* path, unsigned int mode) { return keep_errno(::chmod(path, mode)); }
int Io_wrapper::do_waitpid(int pid, int* status, int options) { return keep_errno(::waitpid(pid, status, options)); }
int Io_wrapper::do_pipe(int* fds) { return keep_errno(::pipe(fds)); }
int Io_wrapper::do_sigaction(int s, struct sigaction const* a, struct sigaction* p) {
  return keep_errno(::sigaction(s, a, p));
}
int Io_wrapper::do_sigemptyset(sigset_t* set) { return keep_errno(::sigemptyset(set)); }
int Io_wrapper::get_errno() const { return m_errno; }
int Io_wrapper::do_killpg(int process_group, int signal) { return keep_errno(::killpg(process_group, signal)); }
int Io_wrapper::do_fork() { return keep_errno(::fork()); }
// Ends the process without running atexit handlers or flushing stdio buffers, which a forked child
// shares as copies with its parent.
void Io_wrapper::do_exit(int status) const { ::_exit(status); }
// Returns on failure alone; on success the new program has replaced this one.
int Io_wrapper::do_execvp(char const* f, char* const* a) { return keep_errno(::execvp(f, a)); }
int Io_wrapper::do_sigprocmask(int how, sigset_t const* s, sigset_t* p) { return keep_errno(::sigprocmask(how, s, p)); }
int Io_wrapper::do_setpgid(int pid, int process_group) { return keep_errno(::setpgid(pid, process_group)); }

}  // namespace ara::exec::io
