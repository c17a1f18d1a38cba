#pragma once
// Where a caller built for one flavour reaches the logging and execution-management
// libraries when both flavours share a process: the file of each object or function that
// its references bound to.

struct Binding_probe {
  char const* log_entry;           // ara::log::InitLogging
  char const* log_system;          // ara::log::sys
  char const* log_stream_helper;   // ara::log::LogStreamHelper
  char const* log_validator;       // ara::log::DltValidateLogMode
  char const* em_mutex;            // ara::exec::m_mux
  char const* em_logger_variable;  // ara::exec::g_logger
  char const* em_codec;            // ara::exec::peek_message_id
  bool em_logger_installed;        // what ara::exec::em_logger() of this flavour sees
};

extern "C" Binding_probe binding_probe_19_03();
extern "C" Binding_probe binding_probe_20_11();
/// Installs an execution-management logger for this flavour, or removes it.
extern "C" void install_em_logger_19_03(bool install);
