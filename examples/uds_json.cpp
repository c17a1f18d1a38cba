// A 19-03 service that takes JSON requests over a Unix-domain socket channel and reads
// them with the JSON wrapper; one client in the same process asks it once.
// Usage: uds_json <folder for the socket file>
#include <cstdio>
#include <string>
#include <vector>

#include "tovo/kiv/configuration/json_wrapper.h"
#include "tovo/kiv/ipc/uds/client.h"
#include "tovo/kiv/ipc/uds/listener.h"

namespace uds = tovo::kiv::ipc::uds;
namespace configuration = tovo::kiv::configuration;

namespace {
// Takes the text by value because Bytes is built from a pointer to non-const characters. A short
// send counts as failure: 20 of 34 bytes gives false.
bool send_text(uds::Channel& channel, std::string text) {
  uds::Bytes const bytes{reinterpret_cast<unsigned char*>(text.data()),
                         static_cast<uds::Bytes::size_type>(text.size())};
  auto const sent = channel.send(bytes);
  return sent.HasValue() && sent.Value() == text.size();
}

// A failed receive and an empty message both give an empty string, which cannot equal the answer
// that main expects.
std::string receive_text(uds::Channel& channel) {
  auto const received = channel.receive(4096);
  return received ? std::string(received.Value().begin(), received.Value().end()) : std::string{};
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <folder for the socket file>\n", argv[0]);
    return 2;
  }
  uds::Uri const uri{std::string{"uds:"} + argv[1] + "/settings.sock"};
  auto listener = uds::create_listener(uds::create_channel, uds::create_socket_event_handler);
  auto stop = listener->socket(uri, 1, {});
  auto client = uds::create_client(uds::create_channel);
  if (!stop || !client->socket()) {
    std::fprintf(stderr, "uds_json: cannot listen on %s\n", uri.string().c_str());
    return 1;
  }
  // Both ends share this thread, so the order matters: the client asks first and accept then takes
  // the waiting request. Called first, accept would have no request to take.
  auto asking = client->connect(uri);
  auto serving = listener->accept();
  if (!asking || !serving) {
    std::fprintf(stderr, "uds_json: cannot connect to %s\n", uri.string().c_str());
    return 1;
  }
  std::printf("uds_json: connected over %s\n", uri.string().c_str());

  if (!send_text(asking.Value(), R"({"sensor": "radar", "rate_hz": 20})")) return 1;
  // The service end reads what the client end has just sent; each end sends before the other
  // receives, so one thread can play both.
  std::string const request = receive_text(serving.Value());
  auto const document = configuration::parse(request.begin(), request.end());
  auto const root = document->get();
  // The fallbacks "?" and 0 differ from the values sent, so a missing key is caught by the check
  // below.
  std::string const sensor = root->value("sensor", std::string{"?"});
  int const rate = root->value(std::string{"rate_hz"}, 0);
  std::printf("uds_json: the service reads sensor %s at %d Hz\n", sensor.c_str(), rate);
  if (sensor != "radar" || rate != 20) return 1;

  if (!send_text(serving.Value(), "accepted")) return 1;
  std::string const answer = receive_text(asking.Value());
  std::printf("uds_json: the client was answered \"%s\"\n", answer.c_str());
  return answer == "accepted" ? 0 : 1;
}
