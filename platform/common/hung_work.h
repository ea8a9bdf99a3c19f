// GL work that never finishes (a frame whose shader loops for ever) keeps the driver's drawing
// threads busy for the rest of the process, and the driver's teardown would wait for them for
// ever. The device notes it when it gives such work up; the start-up code then ends the process
// without that teardown.
#pragma once

namespace platform {

void noteHungDriverWork();
bool driverWorkHung();

}  // namespace platform
