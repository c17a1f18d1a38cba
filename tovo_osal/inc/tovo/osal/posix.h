#pragma once
/// The OS abstraction: one function per system call that the platform's libraries make
/// through it, with the call's own name and parameters. Each passes its arguments to the
/// libc function of the same name and returns its result unchanged; `errno` is left as
/// that call set it, with no retry on EINTR and no logging. Stateless and as thread-safe
/// as the calls themselves.
///
/// These functions are the seam to the operating system: the test double libtovo_osal_stub
/// exports the same names and signatures and routes them to mocks, so they must stay
/// exactly as declared here. Callers built with _FORTIFY_SOURCE reach libc's checking
/// variants from their own code; calls made through these functions are the plain ones.

#include <glob.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>  // NOLINT(modernize-deprecated-headers): sigaction is POSIX, not in <csignal>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

namespace tovo::osal::posix {

// Files.
int open(char const* path, int flags);
int open(char const* path, int flags, unsigned int mode);
int fcntl(int fd, int command);
int fcntl(int fd, int command, int argument);
int ioctl(int fd, unsigned long request, void* argument);
int close(int fd);
long read(int fd, void* buffer, unsigned long count);
long write(int fd, void const* buffer, unsigned long count);
int fdatasync(int fd);
int pipe(int* fds);

// File system.
int stat(char const* path, struct ::stat* buffer);
int lstat(char const* path, struct ::stat* buffer);
int statvfs(char const* path, struct ::statvfs* buffer);
int mkdir(char const* path, unsigned int mode);
int rmdir(char const* path);
int chmod(char const* path, unsigned int mode);
int fchmod(int fd, unsigned int mode);
int chown(char const* path, unsigned int owner, unsigned int group);
int rename(char const* from, char const* to);
int link(char const* target, char const* path);
int symlink(char const* target, char const* path);
int unlink(char const* path);
long readlink(char const* path, char* buffer, unsigned long size);
char* getcwd(char* buffer, unsigned long size);
int glob(char const* pattern, int flags, int (*on_error)(char const*, int), glob_t* result);
void globfree(glob_t* result);

// Sockets.
int socket(int domain, int type, int protocol);
int connect(int fd, sockaddr const* address, unsigned int length);
int bind(int fd, sockaddr const* address, unsigned int length);
int listen(int fd, int backlog);
int accept(int fd, sockaddr* address, unsigned int* length);
int shutdown(int fd, int how);
int setsockopt(int fd, int level, int name, void const* value, unsigned int length);
int getpeername(int fd, sockaddr* address, unsigned int* length);
int getsockname(int fd, sockaddr* address, unsigned int* length);
long send(int fd, void const* buffer, unsigned long length, int flags);
long sendmsg(int fd, msghdr const* message, int flags);
long sendto(int fd, void const* buffer, unsigned long length, int flags, sockaddr const* address,
            unsigned int address_length);
long recv(int fd, void* buffer, unsigned long length, int flags);
long recvmsg(int fd, msghdr* message, int flags);
long recvfrom(int fd, void* buffer, unsigned long length, int flags, sockaddr* address, unsigned int* address_length);

// Waiting.
int poll(pollfd* fds, unsigned long count, int timeout_ms);
int ppoll(pollfd* fds, unsigned long count, timespec const* timeout, sigset_t const* mask);

// Threads and signals.
int pthread_create(unsigned long* thread, pthread_attr_t const* attributes, void* (*start)(void*), void* argument);
int pthread_detach(unsigned long thread);
int pthread_join(unsigned long thread, void** result);
int sigaction(int signal, struct ::sigaction const* action, struct ::sigaction* previous);

// Process.
char* getenv(char const* name);
int getrusage(int who, rusage* usage);

}  // namespace tovo::osal::posix
