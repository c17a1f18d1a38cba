#include "tovo/s2r/power_connector_factory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "tovo/core/detail/unique_fd.h"

namespace tovo::s2r {

Power_connector_create_function* orva_s2r_power_create_ptr = nullptr;

namespace {
using Proxy = tovo::core::util::Shared_lib_proxy;

// There is no descriptor -1: the loader refuses this name at once, without opening anything.
constexpr char nothing_to_load[] = "/proc/self/fd/-1";

// Loads only a regular file, and the very file that was checked: the path is opened
// without blocking (a FIFO or a device would hold open() for ever) and the loader reads the
// open descriptor, so that nothing swapped in at the path meanwhile is loaded. Anything
// else fails as a missing file does. The descriptor of a loaded library stays open for the
// life of the process: the loader knows the library by the descriptor's name, and a
// descriptor closed and reused would make that name mean another file.
// A descriptor kept for good never takes the place of standard input, output or error
// (closed in a process started without them), where later output would be sent to it.
std::unique_ptr<Proxy> open_plugin(std::string const& path) {
  int const fd = tovo::core::detail::above_standard(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd < 0) return std::make_unique<Proxy>(nothing_to_load);
  struct ::stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return std::make_unique<Proxy>(nothing_to_load);
  }
  auto proxy = std::make_unique<Proxy>("/proc/self/fd/" + std::to_string(fd));
  if (proxy->handle() == nullptr) ::close(fd);
  return proxy;
}
}  // namespace

std::unique_ptr<tovo::core::util::Shared_lib_proxy>& get_shared_lib_proxy(std::string const& library_path) {
  // Never destroyed: closing a plug-in at exit would unmap the code of connectors that
  // static objects still hold.
  static auto& cache = *new std::map<std::string, std::unique_ptr<Proxy>>;
  auto& entry = cache[library_path];
  if (!entry) entry = open_plugin(library_path);
  return entry;
}

ORVA_FLAVOUR_NAMESPACE {
  namespace {
  using Created = tovo::core::Result<std::unique_ptr<PowerConnectorInterface>, tovo::core::Error_code>;

  Created checked(std::unique_ptr<PowerConnectorInterface> connector) {
    if (!connector) return Created::FromError(Power_connector_errc::create_function_invalid);
    return Created{std::move(connector)};
  }
  }  // namespace

  // NOLINTBEGIN(performance-unnecessary-value-param): the factory's interface takes its arguments by value
  Created PowerConnectorFactory::createPowerConnector(
      std::string plugin_argument, std::function<void(PowerConnectorInterface::PowerState)> on_power_state,
      std::function<void(bool)> on_connection, std::string library_path) {
    // NOLINTEND(performance-unnecessary-value-param)
    Power_connector_create_function* create = orva_s2r_power_create_ptr;
    if (!library_path.empty()) {
      auto& library = get_shared_lib_proxy(library_path);
      if (library->handle() == nullptr) return Created::FromError(Power_connector_errc::shared_library_not_loaded);
      void* address = library->get_symbol_address("orva_s2r_power_create");
      if (library->parse_error() || address == nullptr) {
        return Created::FromError(Power_connector_errc::create_function_invalid);
      }
      create = reinterpret_cast<Power_connector_create_function*>(address);
    }
    if (create == nullptr) return Created::FromError(Power_connector_errc::create_function_invalid);
    return checked(create(std::move(plugin_argument), std::move(on_power_state), std::move(on_connection)));
  }

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::s2r
