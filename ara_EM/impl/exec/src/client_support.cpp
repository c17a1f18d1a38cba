#include "ara/exec/client_support.h"

#include <cstdlib>
#include <system_error>

#include "ara/log/logging.h"
#include "client_common.h"

namespace ara::exec {

ara::log::Logger& get_client_logger() {
  static ara::log::Logger& logger = ara::log::CreateLogger("EM", "ara_exec logger", ara::log::LogLevel::kWarn);
  return logger;
}

void old_socket_dir_var_check() {
  if (std::getenv("TALV_ORVA_EM_SOCKET_DIR") != nullptr) return;
  char const* old_dir = std::getenv("SOCKET_DIR");
  if (old_dir == nullptr) return;
  log_warn("Depricated environment variable SOCKET_DIR is used. Please update to TALV_ORVA_EM_SOCKET_DIR");
  static_cast<void>(::setenv("TALV_ORVA_EM_SOCKET_DIR", old_dir, 1));
}

int connect_logged(char const* socket_name, char const* prefix, bool check_old_dir) {
  try {
    if (check_old_dir) old_socket_dir_var_check();
    return connect_client_socket(socket_name, nullptr);
  } catch (std::system_error const& e) {
    log_error(prefix + std::string{e.what()});
    throw;
  }
}

}  // namespace ara::exec
