// The executable path of the mock form: answered by the live Process, never read from the
// running program.

#include "tovo/osal/common.h"
#include "tovo/osal/mock/stat.h"

namespace tovo::osal::mock {

Process* process_mock = nullptr;

Process::Process() { process_mock = this; }
Process::~Process() { process_mock = nullptr; }

}  // namespace tovo::osal::mock

namespace tovo::osal::common {
std::string get_executable_path() {
  mock::Process* const process = mock::process_mock;
  return process != nullptr ? process->get_executable_path() : std::string();
}
}  // namespace tovo::osal::common
