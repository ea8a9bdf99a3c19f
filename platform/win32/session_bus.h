// No program found through PATH at start. SDL connects to the D-Bus session bus (screen saver,
// input methods); when no session bus is known, libdbus starts one by running "dbus-launch"
// found through PATH, at every start, and with "." in PATH a "./dbus-launch" in the working
// folder would run.
#pragma once

namespace platform {

// Where DBUS_SESSION_BUS_ADDRESS is unset and there is no bus at $XDG_RUNTIME_DIR/bus (which
// libdbus finds by itself), sets the address to "disabled:", which libdbus cannot connect to:
// it launches nothing and SDL goes on without the bus. Call before SDL starts.
void keepSessionBusFromLaunching();

}  // namespace platform
