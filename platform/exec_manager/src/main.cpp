// orva-exec-manager [--socket-dir DIR] [--config FILE]: serves until SIGINT or SIGTERM.
// The socket directory defaults to $TALV_ORVA_EM_SOCKET_DIR. Prints one line
// "exec manager: listening in DIR" once the sockets accept connections.

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "orva/platform/exec_manager.h"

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
    orva::platform::Exec_manager manager{socket_dir, config.empty()
                                                         ? std::vector<ara::exec::FunctionGroup>{}
                                                         : orva::platform::Exec_manager::load_function_groups(config)};
    std::thread waiter{[&] {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      manager.stop();
    }};
    std::cout << "exec manager: listening in " << socket_dir << std::endl;
    manager.run();
    waiter.join();
  } catch (std::exception const& e) {
    std::cerr << "exec manager: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
