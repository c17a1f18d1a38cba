/*
 * Forwards close by two routes, the OS abstraction and libc, so that tests can intercept either.
 */
#include <unistd.h>

#include "tovo/osal/posix.h"

extern "C" int close_through_osal(int fd);
extern "C" int close_through_libc(int fd);

int close_through_osal(int fd) { return tovo::osal::posix::close(fd); }
int close_through_libc(int fd) { return ::close(fd); }
