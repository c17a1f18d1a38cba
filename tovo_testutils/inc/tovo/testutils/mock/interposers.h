#pragma once
/// libtovo_testutils defines open, close, read, write, fdatasync, readlink, ioctl, glob,
/// globfree, rename, sigaction, pthread_create, pthread_join, pthread_detach and the
/// socket and poll calls (socket, connect, shutdown, setsockopt, getpeername, getsockname,
/// bind, send, sendmsg, sendto, recv, recvmsg, recvfrom, accept, listen, poll, ppoll) under
/// libc's own names. Linked into a test program (its target and its .pc file keep it among
/// the program's needed libraries, ahead of libc), these definitions receive every call of
/// those names that the loader binds by name: the test's, the code under test's and those
/// made inside any other shared library, libtovo_osal among them. While an object of the
/// matching mock class of tovo::testutils::mock lives, a call reaches its mock method;
/// otherwise it reaches the next definition in the process, normally libc's, with its
/// arguments unchanged and errno as that function leaves it. With no mock alive a call
/// costs one flag load and an indirect call; the interposers need no set-up and work
/// before the library's initialisers and after its destructors.
///
/// Calls that do not pass through the loader's binding are not seen: libc's own internal
/// calls (fopen's open, for one), calls to other entry points such as open64 (where code
/// is built with _FILE_OFFSET_BITS=64, glibc's headers turn open into open64), and the
/// checking variants that callers built with _FORTIFY_SOURCE reach (__open_2, __read_chk,
/// __recv_chk, __readlink_chk, __poll_chk and the like), which are not interposed.
///
/// A live object takes over its calls for the whole process, including threads that the
/// test does not know of: while an MThread lives and nothing is scripted, no thread of the
/// process starts; while an Unistd(false) lives, every write of the process (logging
/// included) returns 0. No lock is held across a mock call, so a real call that blocks in
/// a default (a read of an empty pipe) holds back no other thread; a mock object's
/// destructor waits for the calls in progress on other threads through its hooks to
/// return. Functions that libc declares non-throwing are declared so here,
/// and an exception inside them (a failed real-call lookup, an action that throws) ends
/// the process; the others let it reach their caller.
///
/// Sanitizer runtimes intercept many of the same names. Their interceptors come first and
/// then call these, sometimes with arguments of their own (AddressSanitizer hands
/// pthread_create a start routine of its own).
