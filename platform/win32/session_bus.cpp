#include "platform/win32/session_bus.h"

#include <cstdlib>
#include <string>

#include <sys/stat.h>

namespace platform {
namespace {

// The bus of a systemd user session, which libdbus uses when no address is set.
bool userBusExists() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] == '\0') return false;
    const std::string path = std::string(runtime) + "/bus";
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

}  // namespace

void keepSessionBusFromLaunching() {
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") || userBusExists()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

}  // namespace platform
