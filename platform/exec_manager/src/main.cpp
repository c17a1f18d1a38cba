// orva-exec-manager [--socket-dir DIR] [--config FILE]: serves until SIGINT or SIGTERM,
// which end it at any moment, also while it loads its configuration. The socket directory
// defaults to $TALV_ORVA_EM_SOCKET_DIR. Prints one line "exec manager: listening in DIR"
// once the sockets accept connections.

#include <pthread.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

#include "orva/platform/exec_manager.h"

namespace {

/// Where the process is in its life, as the thread that takes the stop signals sees it.
struct Life {
  std::mutex mutex;
  bool stop_asked{false};
  bool cleaning_up{false};  // sockets may stand: the signal waits for the manager
  orva::platform::Exec_manager* serving{nullptr};
};

/// Never destroyed: the signal thread may use it while the process exits.
Life& life() {
  static auto* const it = new Life;
  return *it;
}

/// Takes the stop signals for the whole process. Before the manager has bound anything the
/// process ends at once; while it binds, the stop is noted and honoured after; once it
/// serves, it is stopped.
void take_stop_signals(sigset_t signals) {
  int signal = 0;
  while (sigwait(&signals, &signal) != 0) {
  }
  std::lock_guard<std::mutex> lock{life().mutex};
  life().stop_asked = true;
  if (life().serving != nullptr) {
    life().serving->stop();
  } else if (!life().cleaning_up) {
    std::_Exit(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string socket_dir =
      std::getenv("TALV_ORVA_EM_SOCKET_DIR") != nullptr ? std::getenv("TALV_ORVA_EM_SOCKET_DIR") : "";
  std::string config;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--socket-dir") == 0) socket_dir = argv[i + 1];
    if (std::strcmp(argv[i], "--config") == 0) config = argv[i + 1];
  }
  if (socket_dir.empty()) {
    std::cerr << "usage: orva-exec-manager --socket-dir DIR [--config FILE]\n";
    return 2;
  }
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
  try {
    std::thread{take_stop_signals, stop_signals}.detach();
    std::vector<ara::exec::FunctionGroup> groups;
    if (!config.empty()) groups = orva::platform::Exec_manager::load_function_groups(config);
    {
      std::lock_guard<std::mutex> lock{life().mutex};
      if (life().stop_asked) return 0;
      life().cleaning_up = true;
    }
    orva::platform::Exec_manager manager{socket_dir, std::move(groups)};
    {
      std::lock_guard<std::mutex> lock{life().mutex};
      if (life().stop_asked) return 0;  // the manager removes its sockets on the way out
      life().serving = &manager;
    }
    std::cout << "exec manager: listening in " << socket_dir << std::endl;
    manager.run();
    std::lock_guard<std::mutex> lock{life().mutex};
    life().serving = nullptr;
  } catch (std::exception const& e) {
    std::cerr << "exec manager: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
