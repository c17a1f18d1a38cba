// A 20-11 server over QNX message passing: it accepts one client, answers each message
// with "echo: " and the message, and ends after the given number of messages.
// Usage: ipc_server <channel directory> <uri> <messages>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>

#include "ipc_executor.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"
#include "tovo/kiv/ipc/runtime.h"

namespace ipc = tovo::kiv::ipc;

namespace {
ipc::common::Buffer text_buffer(std::string const& text) {
  auto buffer = ipc::common::allocate_heap(ipc::common::Allocation_need{text.size(), 8}).Value();
  std::copy(text.begin(), text.end(), buffer.begin());
  return buffer;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s <channel directory> <uri> <messages>\n", argv[0]);
    return 2;
  }
  // With 0 the server still waits for a client, then ends at once with success.
  int const expected = std::atoi(argv[3]);
  auto executor = std::make_shared<Example_executor>();
  ipc::common::Execution_context const context{executor};

  ipc::Runtime runtime{ipc::create_registration_token};
  auto technology = ipc::qnxmp::make_ipc_technology_qnxmp(ipc::qnxmp::make_qnx_os_wrapper(argv[1]));
  auto token = runtime.register_technology(std::move(technology).Value(), "qnxmp");
  auto acceptor = runtime.make_ipc_acceptor(context, ipc::common::Uri{argv[2]});
  if (!token || !acceptor) {
    std::fprintf(stderr, "server: cannot serve %s\n", argv[2]);
    return 1;
  }

  // Carries the connection from the callback to main, which waits for it below.
  std::promise<ipc::Connection> accepted;
  bool taken = false;
  // The credentials serve only for the log line: the answer is accept with or without them.
  acceptor.Value().accept({[](auto const& credentials) {
                             if (credentials) std::printf("server: request from user %u\n", credentials->user_id);
                             return ipc::Connection_request_action::accept;
                           },
                           [&](tovo::core::Result<ipc::Connection, ipc::Acceptor_error> result) {
                             // A failed result is passed over and main goes on waiting. taken lets
                             // only the first connection through, because setting the promise
                             // twice would throw.
                             if (result && !taken) {
                               taken = true;
                               accepted.set_value(std::move(result).Value());
                             }
                           },
                           [](auto, auto) { std::printf("server: the client went away\n"); }});
  std::printf("server: listening on %s\n", argv[2]);
  // Output to a pipe or file is held back until its buffer is full; without the flush, a script
  // waiting for this line would see nothing while main blocks below.
  std::fflush(stdout);
  ipc::Connection connection = accepted.get_future().get();

  int answered = 0;
  while (answered < expected) {
    std::promise<tovo::core::Result<ipc::common::Buffer, ipc::Connection_error>> message;
    // 1U << 20U is 1048576, the size of the messages that the example client sends with --flood.
    connection.receive(1U << 20U, [&message](auto result) { message.set_value(std::move(result)); });
    auto received = message.get_future().get();
    if (!received) break;
    std::string const text(received.Value().begin(), received.Value().end());
    // The log line stops at a zero byte in the message, while the answer carries the whole text.
    std::printf("server: got \"%s\"\n", text.c_str());
    std::promise<bool> sent;
    connection.send(text_buffer("echo: " + text), [&sent](auto result) { sent.set_value(result.HasValue()); });
    if (!sent.get_future().get()) break;
    // Counted only after the answer was sent: if 3 are expected and the client leaves after 2,
    // answered stays 2 and the exit code is 1.
    ++answered;
  }
  std::printf("server: answered %d of %d messages\n", answered, expected);
  return answered == expected ? 0 : 1;
}
