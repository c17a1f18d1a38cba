// A 19-03 client over QNX message passing: it connects to a server, sends numbered
// messages and checks every answer. With --flood it sends 1 MiB messages without end,
// each filled with its number, until it is stopped.
// Usage: ipc_client <channel directory> <uri> <messages> [--flood]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "ipc_executor.h"
#include "tovo/kiv/ipc/qnxmp/qnx_os.h"
#include "tovo/kiv/ipc/qnxmp/technology_qnxmp.h"
#include "tovo/kiv/ipc/runtime.h"

namespace ipc = tovo::kiv::ipc;
using Established = tovo::core::Result<ipc::Connection, ipc::Initiator_error>;

namespace {
// Copies the characters without a closing zero, so the size of the message alone marks its end:
// "message 0 from a 19-03 client" becomes 29 bytes.
ipc::common::Buffer text_buffer(std::string const& text) {
  auto buffer = ipc::common::allocate_heap(ipc::common::Allocation_need{text.size(), 8}).Value();
  std::copy(text.begin(), text.end(), buffer.begin());
  return buffer;
}

// The server may still be starting: try for a few seconds.
tovo::core::Result<ipc::Connection, ipc::Initiator_error> connect(ipc::Runtime& runtime,
                                                                  ipc::common::Execution_context const& context,
                                                                  char const* uri) {
  auto initiator = runtime.make_ipc_initiator(context, ipc::common::Uri{uri}).Value();
  // Attempts run from 0 to 100, so there are at most 101, with 100 pauses of 50 ms between them:
  // about 5 s plus the time of the attempts. The last error is returned as it is.
  for (int attempt = 0;; ++attempt) {
    // A promise can be fulfilled once, so each attempt has its own. The callback holds a reference
    // to it, and the get below keeps it alive until the result is in.
    std::promise<Established> done;
    initiator.connect({[&done](Established result) { done.set_value(std::move(result)); }, [](auto, auto) {}});
    auto result = done.get_future().get();
    if (result || attempt == 100) return result;
    std::this_thread::sleep_for(std::chrono::milliseconds{50});
  }
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <channel directory> <uri> <messages> [--flood]\n", argv[0]);
    return 2;
  }
  bool const flood = argc > 4 && std::strcmp(argv[4], "--flood") == 0;
  // Text that is not a number gives 0: no message is sent and the exit code is 0. The flood does
  // not use the count.
  int const count = std::atoi(argv[3]);
  auto executor = std::make_shared<Example_executor>();
  ipc::common::Execution_context const context{executor};

  ipc::Runtime runtime{ipc::create_registration_token};
  auto technology = ipc::qnxmp::make_ipc_technology_qnxmp(ipc::qnxmp::make_qnx_os_wrapper(argv[1]));
  auto token = runtime.register_technology(std::move(technology).Value(), "qnxmp");
  auto connection = connect(runtime, context, argv[2]);
  if (!token || !connection) {
    std::fprintf(stderr, "client: cannot connect to %s\n", argv[2]);
    return 1;
  }

  if (flood) {
    for (std::uint32_t number = 0;; ++number) {
      auto buffer = ipc::common::allocate_heap(ipc::common::Allocation_need{1U << 20U, 8}).Value();
      // The fill uses the low byte of the number, and the copy then puts the full number into the
      // first four bytes: for 258 these hold 258 and all later bytes are 2.
      std::fill(buffer.begin(), buffer.end(), static_cast<unsigned char>(number));
      std::memcpy(buffer.chunks().front().data(), &number, sizeof number);
      std::promise<bool> sent;
      connection.Value().send(std::move(buffer), [&sent](auto result) { sent.set_value(result.HasValue()); });
      // Waiting here leaves one message under way at a time, and a failed send is the only way out
      // of the loop.
      if (!sent.get_future().get()) return 1;
    }
  }

  int good = 0;
  for (int i = 0; i < count; ++i) {
    std::string const text = "message " + std::to_string(i) + " from a 19-03 client";
    std::promise<bool> sent;
    connection.Value().send(text_buffer(text), [&sent](auto result) { sent.set_value(result.HasValue()); });
    std::promise<tovo::core::Result<ipc::common::Buffer, ipc::Connection_error>> answer;
    connection.Value().receive(1024, [&answer](auto result) { answer.set_value(std::move(result)); });
    // Both futures are waited for before the loop goes on or breaks, because the callbacks refer
    // to promises that end with this round.
    auto const reply = answer.get_future().get();
    if (!sent.get_future().get() || !reply) break;
    std::string const echoed(reply.Value().begin(), reply.Value().end());
    std::printf("client: got \"%s\"\n", echoed.c_str());
    if (echoed == "echo: " + text) ++good;
  }
  std::printf("client: %d of %d answers right\n", good, count);
  return good == count ? 0 : 1;
}
