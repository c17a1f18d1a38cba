#pragma once
/// Makes power connectors from plug-ins.
///
/// Each plug-in library is opened once per path text and stays mapped until the process
/// is gone, so connectors stay valid also in objects destroyed at exit. A path that
/// failed to open stays failed for the life of the process. Only a regular file is loaded:
/// a path that names a FIFO, a device, a directory or a dangling link is an error as a
/// missing file is, found without blocking, and the file checked is the file loaded (its
/// descriptor stays open while the process lives). The plug-in is known to the dynamic
/// loader by that descriptor's name in /proc/self/fd, so its own $ORIGIN does not name its
/// folder: a plug-in finds the libraries it needs through the process or absolute paths.
/// The library cache is not locked: calls with a library path are serialised by the
/// caller.

#include <functional>
#include <memory>
#include <string>

#include "tovo/core/result.h"
#include "tovo/core/util/shared_lib_proxy.h"
#include "tovo/s2r/power_connector_error_domain.h"
#include "tovo/s2r/power_connector_interface.h"

namespace tovo::s2r {

/// The cache entry for `library_path`, opened on first use; never empty.
std::unique_ptr<tovo::core::util::Shared_lib_proxy>& get_shared_lib_proxy(std::string const& library_path);

ORVA_FLAVOUR_NAMESPACE {
  class PowerConnectorFactory {
   public:
    /// A connector from the plug-in at `library_path`, or from the plug-in linked into the
    /// process when the path is empty. Errors: `shared_library_not_loaded` when the library
    /// cannot be opened; `create_function_invalid` when it lacks the factory, when no
    /// plug-in is linked, or when the factory gives no connector. An exception of the
    /// factory passes to the caller.
    static tovo::core::Result<std::unique_ptr<PowerConnectorInterface>, tovo::core::Error_code> createPowerConnector(
        std::string plugin_argument, std::function<void(PowerConnectorInterface::PowerState)> on_power_state,
        std::function<void(bool)> on_connection, std::string library_path);
  };

}  // ORVA_FLAVOUR_NAMESPACE
}  // namespace tovo::s2r
