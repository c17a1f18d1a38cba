/*
 * Drives Unix-domain listeners, clients and channels over real sockets in a temporary directory. A
 * typical case binds the fixture's listener to a path, connects a client to the same URI, accepts
 * it and then works on the two connected channels. Waiting calls run on a second thread and hand
 * their result back through a promise, while the test thread stops, signals or feeds them. Several
 * cases depend on state of the whole process, such as free descriptor numbers, errno, signal
 * dispositions and forked copies, so they count on nothing else changing it meanwhile.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>

#include <atomic>
#include <cerrno>
#include <climits>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include "orva_test/temp_dir.h"
#include "support/link_swapper.h"
#include "tovo/kiv/ipc/uds/client.h"
#include "tovo/kiv/ipc/uds/listener.h"
#include "tovo/kiv/ipc/uds/unix_socket_address.h"

namespace {
using namespace tovo::kiv::ipc;
using namespace tovo::kiv::ipc::uds;
using orva_test::Temp_dir;

// F_GETFD fails with EBADF on a closed descriptor; a failure for another reason still counts as
// open.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

/// The descriptor that the next open would get: the same before and after a call that
/// leaves nothing open.
int next_descriptor() {
  // open gives the lowest free number, so one leaked descriptor below it makes the next result
  // higher. The comparison holds only while no other thread opens or closes anything.
  int const fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  return fd;
}

// Takes a non-const reference because Bytes is built from a pointer to mutable bytes; this also
// keeps temporaries out, so callers name their strings first.
Bytes bytes_of(std::string& text) {
  return Bytes{reinterpret_cast<unsigned char*>(text.data()), static_cast<Bytes::size_type>(text.size())};
}

// Members are destroyed from the last to the first: the stop function goes before the listener,
// and the listener, which removes its socket file, goes before the directory object.
struct Uds : ::testing::Test {
  Temp_dir dir;
  std::string path = dir.file("server.sock");
  Uri uri{"uds:" + path};
  std::unique_ptr<detail::Listener_base> listener = create_listener(create_channel, create_socket_event_handler);
  // Kept in the fixture and not in listen(), because destroying the stop function ends accept just
  // as calling it does.
  std::optional<tovo::kiv::ipc::common::Move_only_function<void()>> stop;

  // A failed assertion returns from this helper only: `stop` is then empty and the calling test
  // runs on.
  void listen(ara::core::Optional<common::POSIX_credentials> credentials = {}) {
    auto made = listener->socket(uri, 4, credentials);
    ASSERT_TRUE(made.HasValue());
    stop.emplace(std::move(made).Value());
  }
  // The client object dies on return, so the channel has to work without the client that made it.
  Channel connect() {
    auto client = create_client(create_channel);
    EXPECT_TRUE(client->socket().HasValue());
    return client->connect(uri).Value();
  }
  // One thread is enough: the kernel completes the connect by queueing it on the listening socket,
  // and accept then finds it waiting.
  std::pair<Channel, Channel> pair() {
    listen();
    Channel client = connect();
    return {std::move(client), listener->accept().Value()};
  }
};

// On Linux sun_path has 108 bytes and the closing NUL takes one, so 107 characters fit and 108 do
// not. The refused path must leave the stored one alone, hence the check that still finds the 107
// letters.
TEST(UdsAddress, TakesPathsUpTo107BytesAlwaysTerminated) {
  UnixSocketAddress address;
  EXPECT_TRUE(address.set_sun_path(std::string(107, 'a')));
  EXPECT_FALSE(address.set_sun_path(std::string(108, 'b')));
  EXPECT_EQ(address.get_sun_path(), std::string(107, 'a'));
  EXPECT_TRUE(address.set_sun_path("/short"));
  EXPECT_EQ(address.get_sun_path(), "/short");  // no tail of the longer path
}

TEST(UdsListener, ReadsErrorNumbersByFamily) {
  std::pair<int, Acceptor_error> const table[] = {
      {ENOENT, Acceptor_error::failed},
      {EIO, Acceptor_error::failed},
      {EBADF, Acceptor_error::failed},
      {ENOTDIR, Acceptor_error::failed},
      {ECONNABORTED, Acceptor_error::failed},
      {ETIMEDOUT, Acceptor_error::failed},
      {EADDRINUSE, Acceptor_error::address_in_use},
      {ENOMEM, Acceptor_error::out_of_resources},
      {ENFILE, Acceptor_error::out_of_resources},
      {EMFILE, Acceptor_error::out_of_resources},
      {ELOOP, Acceptor_error::out_of_resources},
      {ENOBUFS, Acceptor_error::out_of_resources},
      {ENAMETOOLONG, Acceptor_error::invalid_address},
      {EPERM, Acceptor_error::not_permitted},
      {EAGAIN, Acceptor_error::not_permitted},
      {EACCES, Acceptor_error::not_permitted},
      {EFAULT, Acceptor_error::not_permitted},
      {EINVAL, Acceptor_error::not_permitted},
      {EROFS, Acceptor_error::not_permitted},
      {0, Acceptor_error::failed},
  };
  // Each row goes through both forms. errno is set directly before the form without an argument,
  // since the assertion before it may have changed errno.
  for (auto const& [number, error] : table) {
    EXPECT_EQ(errno_to_error(number), error) << number;
    errno = number;
    EXPECT_EQ(errno_to_error(), error) << number;
  }
}

TEST_F(Uds, SendsAndReceivesBothWays) {
  auto [client, server] = pair();
  std::string hello = "hello";
  EXPECT_EQ(client.send(bytes_of(hello)).Value(), 5U);
  EXPECT_EQ(server.receive(64).Value(), (std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}));
  // Sending nothing is a success of 0 bytes, and the 4-byte send after it shows that the channel
  // is still usable.
  std::string empty;
  EXPECT_EQ(server.send(bytes_of(empty)).Value(), 0U);
  std::string back = "back";
  EXPECT_EQ(server.send(bytes_of(back)).Value(), 4U);
  // Takes 2 of the 4 bytes and so leaves 2 unread, which makes the socket readable for the call
  // with size 0 below.
  EXPECT_EQ(client.receive(2).Value().size(), 2U);
  EXPECT_EQ(client.receive(0).Error(), Connection_error::disconnected);  // readable, but room for nothing
}

// In a program begun with its standard descriptors closed, neither a listener, a client,
// an accepted channel nor a wake-up pipe takes one of them, so that what the program prints
// goes into none of them.
TEST_F(Uds, ChannelsTakeNoneOfTheStandardDescriptors) {
  // Only a child closes the standard descriptors, so the test runner keeps its own. Its result
  // travels in the exit status: 1 when the message was not carried, 2 when a standard descriptor
  // was taken, 0 otherwise.
  pid_t const child = ::fork();
  if (child == 0) {
    // With 0, 1 and 2 closed, these are the lowest free numbers, the ones the kernel hands out
    // next.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
      ::close(fd);
    auto [client, server] = pair();
    std::string hello = "hello";
    bool const carried = client.send(bytes_of(hello)).HasValue() && server.receive(64).HasValue();
    // Read while both channels are alive, since closing them would hide a number they had taken.
    // The _exit that follows runs no destructors, so the child leaves the fixture's directory to
    // the parent.
    bool const kept_closed = !is_open(STDIN_FILENO) && !is_open(STDOUT_FILENO) && !is_open(STDERR_FILENO);
    ::_exit(!carried ? 1 : !kept_closed ? 2 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The exit status has a meaning only for a child that exited by itself, not for one ended by a
  // signal.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_NE(WEXITSTATUS(status), 2) << "a socket or pipe took a standard descriptor";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(Uds, StoppedReceiveEndsAtOnceAndForGood) {
  auto [client, server] = pair();
  std::promise<Connection_error> ended;
  // `server` is a structured binding, which a C++17 lambda cannot capture by name; the initialiser
  // makes a reference to it.
  std::thread waiter{[&server = server, &ended] { ended.set_value(server.receive(16).Error()); }};
  // May run before the thread has entered receive or while it waits there; the result must be the
  // same.
  server.stop_receive();
  EXPECT_EQ(ended.get_future().get(), Connection_error::disconnected);
  waiter.join();
  // The stop outranks data: these 7 bytes lie unread in the socket, yet receive still reports
  // disconnected.
  std::string data = "pending";
  ASSERT_TRUE(client.send(bytes_of(data)).HasValue());
  EXPECT_EQ(server.receive(16).Error(), Connection_error::disconnected);
  // A Linux pipe holds 65536 bytes by default, so 100000 calls that each left a byte in it would
  // fill it.
  for (int i = 0; i < 100000; ++i)
    server.stop_receive();  // never fills the pipe, never blocks
  // Sending has its own stop; the send above went the other way, from the client.
  server.stop_send();
  EXPECT_EQ(server.send(bytes_of(data)).Error(), Connection_error::disconnected);
}

TEST_F(Uds, PeerClosingEndsAWaitingReceive) {
  // The client is later moved into a scope of its own, because the binding itself would keep the
  // connection open until the test ends.
  auto [client, server] = pair();
  std::promise<Connection_error> ended;
  std::thread waiter{[&server = server, &ended] { ended.set_value(server.receive(16).Error()); }};
  { Channel gone{std::move(client)}; }
  EXPECT_EQ(ended.get_future().get(), Connection_error::disconnected);
  waiter.join();
}

// Global because a handler without captures has to reach it, and atomic because the handler runs
// on the waiting thread while the test thread reads the count.
std::atomic<int> signals_taken{0};

// Signals `waiter` until it took `count` of them, with or without SA_RESTART, and leaves
// the disposition of SIGUSR1 as it was.
void interrupt(std::thread& waiter, int flags, int count) {
  struct sigaction action {};
  action.sa_handler = [](int) { ++signals_taken; };
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  // The counter is not reset between calls, so the goal is relative: with 20 already taken and a
  // count of 20, the loop runs until 40.
  for (int taken = signals_taken + count; signals_taken < taken;) {
    int const before = signals_taken;
    ::pthread_kill(waiter.native_handle(), SIGUSR1);
    // Ordinary signals do not queue, and two sent in a row could merge into one. Waiting for each
    // also means that none is outstanding when the old disposition returns, whose default action
    // would end the process.
    while (signals_taken == before)
      std::this_thread::yield();
  }
  ::sigaction(SIGUSR1, &previous, nullptr);
}

// ThreadSanitizer runs a handler late, not while its thread waits in poll.
#if defined(__SANITIZE_THREAD__)
constexpr bool handlers_held_back = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// GCC defines the macro tested first, Clang answers through __has_feature. The inner condition is
// separate because a compiler without __has_feature could not parse it as part of the outer one.
constexpr bool handlers_held_back = true;
#else
constexpr bool handlers_held_back = false;
#endif
#else
constexpr bool handlers_held_back = false;
#endif

TEST_F(Uds, SignalsEndNoWait) {
  // interrupt() spins until the handler has counted, so with held-back handlers it would not
  // return.
  if (handlers_held_back) GTEST_SKIP() << "the signals could not be counted as taken";
  listen();
  // SA_RESTART makes the kernel resume an interrupted accept or recv, but poll fails with EINTR in
  // either case, so both settings are tried.
  for (int flags : {0, SA_RESTART}) {
    SCOPED_TRACE(flags);
    std::promise<tovo::core::Result<Channel, Acceptor_error>> accepted;
    std::thread accepting{[this, &accepted] { accepted.set_value(listener->accept()); }};
    interrupt(accepting, flags, 20);
    // Connects only after 20 signals were taken, so accept must have gone on waiting to be able to
    // return this client.
    Channel client = connect();
    auto server = accepted.get_future().get();
    accepting.join();
    ASSERT_TRUE(server.HasValue());

    std::promise<tovo::core::Result<std::vector<std::uint8_t>, Connection_error>> received;
    std::thread receiving{[&server, &received] { received.set_value(server.Value().receive(16)); }};
    interrupt(receiving, flags, 20);
    std::string data = "late";
    ASSERT_TRUE(client.send(bytes_of(data)).HasValue());
    auto const got = received.get_future().get();
    receiving.join();
    // The streamed text is evaluated only when the assertion fails, so Error() is not asked of a
    // successful result.
    ASSERT_TRUE(got.HasValue()) << static_cast<int>(got.Error());
    EXPECT_EQ(got.Value().size(), 4U);
  }
}

TEST_F(Uds, ChannelFactoryOutOfDescriptorsClosesTheSocket) {
  int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  // The socket is handed over with the call, so create_channel must close it even when the handler
  // pair cannot be made. EMFILE becomes not_permitted here, whereas the listener's mapping gives
  // out_of_resources.
  auto const made = create_channel(fd, [] { return tovo::core::Result<Socket_event_handler_pair, int>{EMFILE}; });
  EXPECT_EQ(made.Error(), Connection_error::not_permitted);
  EXPECT_FALSE(is_open(fd));
}

// A file of someone else's: "/" for an ordinary user, a file handed to another user for root.
std::string someone_elses_file(Temp_dir const& dir) {
  if (geteuid() != 0) return "/";
  std::string other = dir.file("other");
  ::close(::open(other.c_str(), O_CREAT | O_WRONLY, 0600));
  // Giving a file away needs root. Ids unlike the caller's make an answer read from the file's
  // owner differ from the real one.
  EXPECT_EQ(::chown(other.c_str(), 4242, 4343), 0);
  return other;
}

TEST_F(Uds, PeerCredentialsComeFromTheKernel) {
  auto [client, server] = pair();
  EXPECT_EQ(client.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
  EXPECT_EQ(server.get_peer_credentials().Error(), Connection_error::disconnected);  // an unbound client

  std::string const target = someone_elses_file(dir);

  // A client that binds a path and then swaps it for a link to someone else's file is
  // still known by who it is.
  std::string const own = dir.file("client.sock");
  // Made by hand so that the client's end has a path of its own, which can be swapped.
  int const fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  UnixSocketAddress address;
  ASSERT_TRUE(address.set_sun_path(own));
  ASSERT_EQ(::bind(fd, address.as_sockaddr(), UnixSocketAddress::length()), 0);
  UnixSocketAddress server_address;
  ASSERT_TRUE(server_address.set_sun_path(path));
  // The order matters: connect while the path is genuine, swap it, then accept, so that the
  // accepting side finds only the link under that name.
  ASSERT_EQ(::connect(fd, server_address.as_sockaddr(), UnixSocketAddress::length()), 0);
  ASSERT_EQ(::unlink(own.c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), own.c_str()), 0);
  Channel accepted = listener->accept().Value();
  EXPECT_EQ(accepted.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
  ::close(fd);

  // The listener's file swapped for a link to someone else's after the connect: the client
  // still knows who listens.
  ASSERT_EQ(::unlink(path.c_str()), 0);
  // The channel from pair() was connected before this swap and is asked again after it.
  ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0);
  EXPECT_EQ(client.get_peer_credentials().Value(), (common::POSIX_credentials{getuid(), getgid()}));
}

TEST_F(Uds, ListenerWithCredentialsHandsTheFileOver) {
  listen(common::POSIX_credentials{getuid(), getgid()});
  struct ::stat file {};
  ASSERT_EQ(::stat(path.c_str(), &file), 0);
  EXPECT_EQ(file.st_mode & 0777U, 0660U);
  EXPECT_EQ(file.st_uid, getuid());
  EXPECT_EQ(file.st_gid, getgid());
  // Calling socket() on a bound listener breaks a precondition and aborts. The death test runs it
  // in a child process, so this listener stays bound for the reset below.
  EXPECT_DEATH(static_cast<void>(listener->socket(uri, 1, {})), "!m_server_socket\\.bound\\(\\)");
  listener.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(UdsListenerInASharedFolder, HandsOverOnlyItsOwnFileWhateverIsSwappedIn) {
  // A root listener hands its file to nobody; another user keeps swapping links at the name.
  if (::geteuid() != 0) GTEST_SKIP() << "handing a file to another user needs root";
  Temp_dir dir;
  std::string const folder = dir.file("shared");
  std::filesystem::create_directory(folder);
  std::string const victim = dir.write("victim", "secret");
  ::chmod(victim.c_str(), 0600);
  // Recorded before the swapper starts, as the state that must survive all rounds.
  std::string const before = orva_test::mode_and_owner(victim);
  std::string const path = folder + "/server.sock";
  Uri const uri{"uds:" + path};
  {
    orva_test::Link_swapper const swapper{dir.path(), folder, "server.sock", victim};
    // A race is won only by chance, hence up to 1000 rounds; the first change to the victim ends
    // them early.
    for (int round = 0; round < 1000 && orva_test::mode_and_owner(victim) == before; ++round) {
      auto listener = create_listener(create_channel, create_socket_event_handler);
      // The result is ignored because the bind may well fail when a link holds the name; only the
      // victim's mode and owner count.
      static_cast<void>(listener->socket(uri, 1, common::POSIX_credentials{65534, 65534}));
    }
  }
  EXPECT_EQ(orva_test::mode_and_owner(victim), before);
}

TEST_F(Uds, DestroyedListenerRemovesOnlyItsOwnFile) {
  listen();
  std::filesystem::remove(path);
  // Binds the same path anew, so the name now belongs to a different file from the one the first
  // listener made.
  auto successor = create_listener(create_channel, create_socket_event_handler);
  ASSERT_TRUE(successor->socket(uri, 1, {}).HasValue());
  listener.reset();
  EXPECT_TRUE(std::filesystem::is_socket(path));
}

TEST_F(Uds, ConnectErrors) {
  auto client = create_client(create_channel);
  ASSERT_TRUE(client->socket().HasValue());
  EXPECT_EQ(client->connect(uri).Error(), Initiator_error::unavailable);
  // The slash and 107 letters make 108 bytes, one more than fits. The same client serves all three
  // attempts.
  EXPECT_EQ(client->connect(Uri{"uds:/" + std::string(107, 'x')}).Error(), Initiator_error::invalid_address);
  EXPECT_EQ(client->connect(Uri{"uds:" + dir.file("no/such/dir")}).Error(), Initiator_error::unavailable);
}

TEST_F(Uds, AddressesThatNameNoSocketFileAreRefusedOnBothSides) {
  // An abstract address that someone listens on: a client must not reach it through a URI.
  std::string const abstract = std::string(1, '\0') + "orva-uds-test-" + std::to_string(::getpid());
  int const abstract_listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un raw{};
  raw.sun_family = AF_UNIX;
  abstract.copy(raw.sun_path, abstract.size());
  // The length covers the whole structure, so the zero bytes after the text belong to the abstract
  // name as well.
  ASSERT_EQ(::bind(abstract_listener, reinterpret_cast<sockaddr*>(&raw), sizeof raw), 0);
  ASSERT_EQ(::listen(abstract_listener, 1), 0);

  // Read as a C string this would end at the NUL and name the fixture's own path; the check after
  // the loop proves that no file appeared there.
  std::string const cut_short = path + std::string(1, '\0') + "tail";
  std::string const too_long = "/" + std::string(107, 'x');
  for (std::string const& remainder : {std::string{}, abstract, cut_short, too_long}) {
    SCOPED_TRACE(testing::PrintToString(remainder));
    // Measured anew in each round, after the previous round's client has been destroyed.
    int const free_before = next_descriptor();
    auto const bound = listener->socket(Uri{"uds:" + remainder}, 1, {});
    ASSERT_FALSE(bound.HasValue());
    EXPECT_EQ(bound.Error(), Acceptor_error::invalid_address);
    EXPECT_EQ(next_descriptor(), free_before);  // nothing left open

    auto client = create_client(create_channel);
    ASSERT_TRUE(client->socket().HasValue());
    auto const connected = client->connect(Uri{"uds:" + remainder});
    ASSERT_FALSE(connected.HasValue());
    EXPECT_EQ(connected.Error(), Initiator_error::invalid_address);
  }
  EXPECT_FALSE(std::filesystem::exists(path));
  ::close(abstract_listener);

  // The listener stayed unbound: it binds a file now, and accepts on it.
  listen();
  Channel client = connect();
  EXPECT_TRUE(listener->accept().HasValue());
}

TEST_F(Uds, BindingATakenPathFailsAndLeavesTheFile) {
  ::close(::open(path.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_EQ(listener->socket(uri, 1, {}).Error(), Acceptor_error::address_in_use);
  EXPECT_TRUE(std::filesystem::exists(path));
  // The failed bind left the listener usable for another try. A missing directory is `failed`
  // here, while a connecting client reports `unavailable`.
  EXPECT_EQ(listener->socket(Uri{"uds:" + dir.file("no/dir/x")}, 1, {}).Error(), Acceptor_error::failed);
}

TEST_F(Uds, StopFunctionEndsAcceptWhenCalledOrDestroyed) {
  listen();
  std::promise<Acceptor_error> ended;
  std::thread waiter{[this, &ended] { ended.set_value(listener->accept().Error()); }};
  (*stop)();
  EXPECT_EQ(ended.get_future().get(), Acceptor_error::failed);
  waiter.join();
  // The stop lasts: a later accept ends as well and does not wait for a client.
  EXPECT_EQ(listener->accept().Error(), Acceptor_error::failed);

  auto second = create_listener(create_channel, create_socket_event_handler);
  auto stop_second = second->socket(Uri{"uds:" + dir.file("second.sock")}, 1, {});
  { auto dropped = std::move(stop_second).Value(); }
  // No client ever connects to this listener, so accept returns only because dropping the stop
  // function counted as a call.
  EXPECT_EQ(second->accept().Error(), Acceptor_error::failed);
}

TEST_F(Uds, StoppingAfterTheListenerIsGoneRaisesNoSignal) {
  listen();
  sigset_t before;
  // With a null set this changes nothing and only reads the mask.
  pthread_sigmask(SIG_BLOCK, nullptr, &before);
  listener.reset();
  for (int i = 0; i < 3; ++i)
    (*stop)();  // SIGPIPE's default action would end the test here
  sigset_t after;
  pthread_sigmask(SIG_BLOCK, nullptr, &after);
  sigset_t pending;
  // Writing to a pipe without a reader raises SIGPIPE. If stopping holds the signal back by
  // blocking it, the mask must be restored and nothing left pending.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&after, SIGPIPE), sigismember(&before, SIGPIPE));
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

// A forked child that stops its copies of the listener and of a channel, as a child does
// that tidies up before it execs or ends, stops nothing of its parent's: the parent's
// waiting accept takes the next client, and its waiting receive the next message.
TEST_F(Uds, AForkedChildThatStopsItsCopiesLeavesTheParentsWaitsAlone) {
  auto [client, server] = pair();
  std::promise<bool> accepted;
  std::promise<bool> received;
  std::thread accepting{[this, &accepted] { accepted.set_value(listener->accept().HasValue()); }};
  std::thread receiving{[&server = server, &received] { received.set_value(server.receive(16).HasValue()); }};
  // Only the forking thread exists in the child, but its descriptors refer to the parent's sockets
  // and pipes: a shutdown or a byte written there would reach the parent's waits.
  pid_t const child = ::fork();
  if (child == 0) {
    (*stop)();
    client.stop_send();
    client.stop_receive();
    server.stop_send();
    server.stop_receive();
    ::_exit(0);
  }
  int status = 0;
  // Reaping the child first guarantees that all its stops have happened before the parent connects
  // and sends.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // The first client was already accepted in pair(), so the waiting accept needs a new one.
  Channel later = connect();
  EXPECT_TRUE(accepted.get_future().get()) << "the child stopped the parent's accept";
  std::string hello = "hello";
  EXPECT_TRUE(client.send(bytes_of(hello)).HasValue()) << "the child stopped the parent's send";
  EXPECT_TRUE(received.get_future().get()) << "the child stopped the parent's receive";
  accepting.join();
  receiving.join();
}

}  // namespace
