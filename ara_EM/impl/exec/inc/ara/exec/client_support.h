#pragma once
/// What every client class of the library shares: its one logging context and the mapping
/// of the deprecated socket-directory variable.

#include "ara/log/logger.h"

namespace ara::exec {

/// The library's context "EM" ("ara_exec logger", level Warn), made on the first call
/// (once, also when first called from several threads) and owned by the logging library.
ara::log::Logger& get_client_logger();

/// When only the deprecated "SOCKET_DIR" is set, "TALV_ORVA_EM_SOCKET_DIR" gets its value
/// for the whole process, and the first check writes a warning. The copy is made while the
/// library loads, before any thread runs; a "SOCKET_DIR" that the application sets later is
/// copied by the first check, and only then. Safe from any thread.
void old_socket_dir_var_check();

}  // namespace ara::exec
