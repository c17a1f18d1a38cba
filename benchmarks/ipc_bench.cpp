// The IPC channels beside what they are built on: a Unix-socket channel against bare poll,
// send and recv on the same kind of socket, and a QNX connection against the platform
// wrapper's bare send, receive and reply.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../ipc/common/test/support/thread_executor.h"
#include "bench_support.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"
#include "tovo/kiv/ipc/uds/client.h"
#include "tovo/kiv/ipc/uds/listener.h"

namespace {
namespace ipc = tovo::kiv::ipc;

// A connected pair of Unix-domain stream sockets made the way the channels are.
struct Uds_pair {
  // Declared first and so destroyed last: the channels and the listener go before the directory
  // that holds their socket.
  orva_bench::Temp_dir dir{"orva_bench"};
  std::unique_ptr<ipc::uds::detail::Listener_base> listener =
      ipc::uds::create_listener(ipc::uds::create_channel, ipc::uds::create_socket_event_handler);
  std::optional<ipc::common::Move_only_function<void()>> stop;
  std::optional<ipc::uds::Channel> client;
  std::optional<ipc::uds::Channel> server;

  // Runs on one thread, so connect() has to succeed from the listener's queue before accept()
  // takes the connection out of it.
  Uds_pair() {
    ipc::common::Uri const uri{"uds:" + dir.path() + "/s"};
    stop.emplace(listener->socket(uri, 1, {}).Value());
    auto connector = ipc::uds::create_client(ipc::uds::create_channel);
    static_cast<void>(connector->socket());
    client.emplace(connector->connect(uri).Value());
    server.emplace(listener->accept().Value());
  }
};

// Bare sockets: a socket pair, non-blocking, waited on with poll as the channel does.
struct Bare_pair {
  // Plain copies for the calls; owners closes the descriptors, so these must not be closed as
  // well.
  int fds[2] = {-1, -1};
  orva_bench::Fd owners[2];
  Bare_pair() {
    ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds);
    owners[0] = orva_bench::Fd{fds[0]};
    owners[1] = orva_bench::Fd{fds[1]};
  }
  // Waits without limit, then sends once. A short write is not continued, which suits messages far
  // smaller than the socket's buffer.
  static void send(int fd, unsigned char const* data, std::size_t size) {
    pollfd p{fd, POLLOUT, 0};
    ::poll(&p, 1, -1);
    benchmark::DoNotOptimize(::send(fd, data, size, MSG_NOSIGNAL));
  }
  // Returns the bytes received, or 0 on end of stream and on failure alike. The vector keeps the
  // size max, so only the returned count tells how much of it is data.
  static std::size_t receive(int fd, std::vector<std::uint8_t>& into, std::size_t max) {
    // poll() skips the entry with descriptor -1, so the call carries two entries but waits on one.
    pollfd p[2] = {{fd, POLLIN, 0}, {-1, POLLIN, 0}};
    ::poll(p, 2, -1);
    // Clears max bytes before each read; once the vector has grown, this allocates nothing more.
    into.assign(max, 0);
    auto const got = ::recv(fd, into.data(), max, 0);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
};

void uds_round_trip_ours(benchmark::State& state) {
  Uds_pair pair;
  std::vector<unsigned char> message(64, 'm');
  ipc::uds::Bytes const bytes{message.data(), 64};
  for ([[maybe_unused]] auto _ : state) {
    static_cast<void>(pair.client->send(bytes));
    auto const there = pair.server->receive(64);
    static_cast<void>(pair.server->send(bytes));
    auto const back = pair.client->receive(64);
    benchmark::DoNotOptimize(back.HasValue() && there.HasValue());
  }
}

void uds_round_trip_yardstick(benchmark::State& state) {
  Bare_pair pair;
  std::vector<unsigned char> message(64, 'm');
  std::vector<std::uint8_t> into;
  for ([[maybe_unused]] auto _ : state) {
    Bare_pair::send(pair.fds[0], message.data(), 64);
    Bare_pair::receive(pair.fds[1], into, 64);
    Bare_pair::send(pair.fds[1], message.data(), 64);
    benchmark::DoNotOptimize(Bare_pair::receive(pair.fds[0], into, 64));
  }
}

// 64 shifted left by 10 is 65536 bytes.
constexpr std::size_t transfer = 64U << 10U;

void uds_transfer_ours(benchmark::State& state) {
  Uds_pair pair;
  std::vector<unsigned char> message(transfer, 't');
  for ([[maybe_unused]] auto _ : state) {
    std::size_t sent = 0;
    std::size_t received = 0;
    // One thread plays both sides, so it alternates: a send may take only what the socket's buffer
    // has room for, and the receive makes room again. If the first send took 40000 bytes, the next
    // would start at offset 40000 with 25536 left.
    while (received < transfer) {
      if (sent < transfer) {
        ipc::uds::Bytes const rest{message.data() + sent, static_cast<std::int64_t>(transfer - sent)};
        // A failed send counts as 0 bytes, so the same rest is offered again in the next pass.
        sent += pair.client->send(rest).ValueOr(0);
      }
      // Asks for no more than is still missing, so the count ends at exactly 65536.
      received += pair.server->receive(transfer - received).Value().size();
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transfer));
}

void uds_transfer_yardstick(benchmark::State& state) {
  Bare_pair pair;
  std::vector<unsigned char> message(transfer, 't');
  std::vector<std::uint8_t> into;
  for ([[maybe_unused]] auto _ : state) {
    std::size_t sent = 0;
    std::size_t received = 0;
    while (received < transfer) {
      if (sent < transfer) {
        pollfd p{pair.fds[0], POLLOUT, 0};
        ::poll(&p, 1, -1);
        // Sends here rather than through Bare_pair::send because the loop needs the number of
        // bytes taken.
        auto const n = ::send(pair.fds[0], message.data() + sent, transfer - sent, MSG_NOSIGNAL);
        if (n > 0) sent += static_cast<std::size_t>(n);
      }
      received += Bare_pair::receive(pair.fds[1], into, transfer - received);
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * transfer));
}

void qnx_message_ours(benchmark::State& state) {
  orva_bench::Temp_dir const dir{"orva_bench"};
  auto executor = std::make_shared<orva_test::Thread_executor>(1);
  ipc::common::Execution_context const context{executor};
  auto technology = ipc::qnxmp::make_ipc_technology_qnxmp(ipc::qnxmp::make_qnx_os_wrapper(dir.path())).Value();
  ipc::common::Uri const uri{"qnxmp:/bench"};
  auto acceptor = technology.make_ipc_acceptor(context, uri, 0).Value();
  std::promise<ipc::Connection> accepted;
  // The acceptor is set listening before the initiator connects; each side hands its connection
  // over through a promise.
  acceptor.accept({[](auto const&) { return ipc::Connection_request_action::accept; },
                   [&accepted](tovo::core::Result<ipc::Connection, ipc::Acceptor_error> r) {
                     if (r) accepted.set_value(std::move(r).Value());
                   },
                   [](auto, auto) {}});
  auto initiator = technology.make_ipc_initiator(context, uri).Value();
  std::promise<ipc::Connection> established;
  initiator.connect({[&established](tovo::core::Result<ipc::Connection, ipc::Initiator_error> r) {
                       established.set_value(std::move(r).Value());
                     },
                     [](auto, auto) {}});
  {
    // The inner block ends both connections before the initiator, the acceptor and the executor
    // are destroyed.
    ipc::Connection client = established.get_future().get();
    ipc::Connection server = accepted.get_future().get();
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
    // Serves as the end of both callbacks. Counting under the mutex keeps the waiting thread from
    // missing the last one.
    auto finish = [&] {
      std::lock_guard<std::mutex> lock{mutex};
      ++finished;
      done.notify_one();
    };
    for ([[maybe_unused]] auto _ : state) {
      // send() takes the buffer over by move, so every message needs a new one and its allocation
      // is part of the measured cost.
      auto buffer = client.allocate(ipc::common::Allocation_need{64, 8}).Value();
      // The receive is posted before the send, so a taker is already waiting when the message
      // comes.
      server.receive(64, [&finish](auto) { finish(); });
      client.send(std::move(buffer), [&finish](auto) { finish(); });
      std::unique_lock<std::mutex> lock{mutex};
      // Two callbacks end a round, one for the receive and one for the send. The predicate also
      // covers both having run before the wait began. The count is reset with the lock still held,
      // when neither callback is outstanding.
      done.wait(lock, [&] { return finished == 2; });
      finished = 0;
    }
  }
}

void qnx_message_yardstick(benchmark::State& state) {
  orva_bench::Temp_dir const dir{"orva_bench"};
  auto wrapper = ipc::qnxmp::make_qnx_os_wrapper(dir.path());
  auto rx = wrapper->create_rx_channel("bench").Value();
  auto tx = wrapper->create_tx_channel("bench").Value();
  // Plays the server until receive() reports an error, which the shutdown() after the timed loop
  // brings about.
  std::thread receiver{[&rx] {
    std::vector<unsigned char> message(64);
    ipc::common::POSIX_credentials credentials;
    auto const keep = [](ipc::qnxmp::Pulse const&) { return ipc::qnxmp::Pulse_action::keep_receiving; };
    for (;;) {
      // Called with no buffer, so this yields only an id and a length; read() then fetches the
      // bytes.
      auto received = rx.receive(nullptr, 0, keep, credentials);
      if (!received) return;
      auto const [id, length] = received.Value();
      // The length comes from the sender and the buffer holds 64 bytes, so the message sent below
      // must not grow beyond that without this one.
      static_cast<void>(rx.read(id, message.data(), length, 0));
      unsigned char const ok = 0;
      static_cast<void>(rx.reply(id, 0, &ok, 1));
    }
  }};
  std::vector<unsigned char> message(64, 'q');
  for ([[maybe_unused]] auto _ : state) {
    // Starts at 1, so the receiver's answer of 0 is a visible change.
    unsigned char reply = 1;
    static_cast<void>(tx.send(message.data(), message.size(), &reply, 1));
    benchmark::DoNotOptimize(reply);
  }
  // Must come before the join, as the receiver's loop has no other way to end.
  rx.shutdown();
  receiver.join();
}

}  // namespace

BENCHMARK(uds_round_trip_ours)->Name("uds_round_trip_64/ours");
BENCHMARK(uds_round_trip_yardstick)->Name("uds_round_trip_64/yardstick");
BENCHMARK(uds_transfer_ours)->Name("uds_transfer_64k/ours");
BENCHMARK(uds_transfer_yardstick)->Name("uds_transfer_64k/yardstick");
// Without UseRealTime, the iteration count rests on the CPU time of the benchmark's own thread;
// work on the other threads shows only in the wall-clock time.
BENCHMARK(qnx_message_ours)->Name("qnx_message_64/ours");
BENCHMARK(qnx_message_yardstick)->Name("qnx_message_64/yardstick");

BENCHMARK_MAIN();
