#pragma once
/// What every client class of the library shares: its one logging context and the mapping
/// of the deprecated socket-directory variable.

#include "ara/log/logger.h"

namespace ara::exec {

/// The library's context "EM" ("ara_exec logger", level Warn), made on the first call
/// (once, also when first called from several threads) and owned by the logging library.
ara::log::Logger& get_client_logger();

/// When only the deprecated "SOCKET_DIR" is set at the first check of the process, the
/// check writes a warning and every later connection of the library's clients takes the
/// socket directory from "SOCKET_DIR" (while "TALV_ORVA_EM_SOCKET_DIR" stays unset). The
/// environment itself is left as it was: setting it beside another thread's getenv is
/// undefined. Safe from any thread.
void old_socket_dir_var_check();

}  // namespace ara::exec
