// Each wrapper is the libc call of the same name and nothing more.

#include "tovo/osal/posix.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

extern "C" {
// Declared with C linkage so that the names match the library's unmangled symbols; the wrappers
// below call them with a leading `::`.
int __xstat(int version, char const* path, struct stat* buffer);   // NOLINT(bugprone-reserved-identifier): glibc's name
int __lxstat(int version, char const* path, struct stat* buffer);  // NOLINT(bugprone-reserved-identifier): glibc's name
}

namespace tovo::osal::posix {

// The leading `::` is essential throughout: an unqualified call would find the wrapper itself and
// recurse. This overload passes no mode, so flags that create a file, such as O_CREAT, need the
// one below.
int open(char const* path, int flags) { return ::open(path, flags); }
int open(char const* path, int flags, unsigned int mode) { return ::open(path, flags, mode); }
int fcntl(int fd, int command) { return ::fcntl(fd, command); }
// The argument is an int, which suits commands such as F_SETFL; commands that take a pointer, such
// as F_SETLK, do not fit this signature.
int fcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int ioctl(int fd, unsigned long request, void* argument) { return ::ioctl(fd, request, argument); }
// On Linux the descriptor is released even when close reports EINTR, so a caller that repeats the
// call could close a descriptor that another thread has just been given.
int close(int fd) { return ::close(fd); }
// A count smaller than requested is a normal result for read and write, and it reaches the caller
// as it is; any loop for the remainder belongs there.
long read(int fd, void* buffer, unsigned long count) { return ::read(fd, buffer, count); }
long write(int fd, void const* buffer, unsigned long count) { return ::write(fd, buffer, count); }
int fdatasync(int fd) { return ::fdatasync(fd); }
int pipe(int* fds) { return ::pipe(fds); }

// stat and lstat reach libc's versioned entry points with version 0, which are the same
// calls: code that interposes libc catches them under those names. Newer headers no
// longer declare them; the library still exports them.
int stat(char const* path, struct ::stat* buffer) { return ::__xstat(0, path, buffer); }
int lstat(char const* path, struct ::stat* buffer) { return ::__lxstat(0, path, buffer); }
// `struct ::statvfs` names libc's type explicitly, because inside this namespace the plain name
// refers to the function.
int statvfs(char const* path, struct ::statvfs* buffer) { return ::statvfs(path, buffer); }
// The kernel still applies the process umask to this mode, whereas chmod and fchmod set theirs
// without it.
int mkdir(char const* path, unsigned int mode) { return ::mkdir(path, mode); }
int rmdir(char const* path) { return ::rmdir(path); }
int chmod(char const* path, unsigned int mode) { return ::chmod(path, mode); }
int fchmod(int fd, unsigned int mode) { return ::fchmod(fd, mode); }
int chown(char const* path, unsigned int owner, unsigned int group) { return ::chown(path, owner, group); }
int rename(char const* from, char const* to) { return ::rename(from, to); }
int link(char const* target, char const* path) { return ::link(target, path); }
int symlink(char const* target, char const* path) { return ::symlink(target, path); }
int unlink(char const* path) { return ::unlink(path); }
// The bytes written are not null-terminated, and a count equal to `size` may mean a cut target.
// get_executable_path relies on this: it accepts a result only when it is shorter than the buffer,
// so 256 bytes read into 256 lead to another try with 512.
long readlink(char const* path, char* buffer, unsigned long size) { return ::readlink(path, buffer, size); }
char* getcwd(char* buffer, unsigned long size) { return ::getcwd(buffer, size); }
int glob(char const* pattern, int flags, int (*on_error)(char const*, int), glob_t* result) {
  // Failure is reported by a nonzero return code such as GLOB_NOMATCH. The path list in `result`
  // is allocated by libc and stays allocated until it is passed to globfree.
  return ::glob(pattern, flags, on_error, result);
}
void globfree(glob_t* result) { ::globfree(result); }

int socket(int domain, int type, int protocol) { return ::socket(domain, type, protocol); }
int connect(int fd, sockaddr const* address, unsigned int length) { return ::connect(fd, address, length); }
int bind(int fd, sockaddr const* address, unsigned int length) { return ::bind(fd, address, length); }
int listen(int fd, int backlog) { return ::listen(fd, backlog); }
// `length` works both ways: it holds the buffer's capacity on entry and the address's real size on
// return, so it must be set again before each call. getpeername, getsockname and recvfrom use
// theirs alike.
int accept(int fd, sockaddr* address, unsigned int* length) { return ::accept(fd, address, length); }
int shutdown(int fd, int how) { return ::shutdown(fd, how); }
int setsockopt(int fd, int level, int name, void const* value, unsigned int length) {
  return ::setsockopt(fd, level, name, value, length);
}
int getpeername(int fd, sockaddr* address, unsigned int* length) { return ::getpeername(fd, address, length); }
int getsockname(int fd, sockaddr* address, unsigned int* length) { return ::getsockname(fd, address, length); }
long send(int fd, void const* buffer, unsigned long length, int flags) { return ::send(fd, buffer, length, flags); }
long sendmsg(int fd, msghdr const* message, int flags) { return ::sendmsg(fd, message, flags); }
long sendto(int fd, void const* buffer, unsigned long length, int flags, sockaddr const* address,
            unsigned int address_length) {
  return ::sendto(fd, buffer, length, flags, address, address_length);
}
// On a stream socket, 0 for a nonzero length means that the peer has shut down its sending side,
// not that an error occurred.
long recv(int fd, void* buffer, unsigned long length, int flags) { return ::recv(fd, buffer, length, flags); }
long recvmsg(int fd, msghdr* message, int flags) { return ::recvmsg(fd, message, flags); }
long recvfrom(int fd, void* buffer, unsigned long length, int flags, sockaddr* address, unsigned int* address_length) {
  return ::recvfrom(fd, buffer, length, flags, address, address_length);
}

// A negative timeout waits without limit and 0 returns at once; a result of 0 means that the time
// ran out.
int poll(pollfd* fds, unsigned long count, int timeout_ms) { return ::poll(fds, count, timeout_ms); }
int ppoll(pollfd* fds, unsigned long count, timespec const* timeout, sigset_t const* mask) {
  // The mask is swapped in atomically for the length of the wait, so a signal cannot slip in
  // between unblocking it and starting to wait. A null timeout waits without limit.
  return ::ppoll(fds, count, timeout, mask);
}

// `unsigned long` stands in for pthread_t. The pthread calls return the error number itself, so
// callers must test the result rather than errno.
int pthread_create(unsigned long* thread, pthread_attr_t const* attributes, void* (*start)(void*), void* argument) {
  return ::pthread_create(thread, attributes, start, argument);
}
int pthread_detach(unsigned long thread) { return ::pthread_detach(thread); }
// A thread may be joined once, and not after it has been detached.
int pthread_join(unsigned long thread, void** result) { return ::pthread_join(thread, result); }
int sigaction(int signal, struct ::sigaction const* action, struct ::sigaction* previous) {
  // A null `action` only queries the current handler, and a null `previous` drops the old one.
  return ::sigaction(signal, action, previous);
}

// The pointer refers to the process environment: it is null for an unset name, must not be freed,
// and may be invalidated by a later setenv or putenv.
char* getenv(char const* name) { return std::getenv(name); }
int getrusage(int who, rusage* usage) { return ::getrusage(who, usage); }

}  // namespace tovo::osal::posix
