// The GL driver's start-up cost, taken off the program's path: a background thread, started
// before WinMain, opens its own connection to the display and brings up Mesa's GLX there, so the
// driver and LLVM are loaded and initialised while the program reads and welds its model. It
// makes no window and touches no GL state the program's device owns; when the program ends the
// thread is joined and its connection closed.
#pragma once

namespace platform {

void startDriverWarmup();
void finishDriverWarmup();

}  // namespace platform
