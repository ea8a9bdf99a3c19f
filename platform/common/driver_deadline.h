// The GL driver compiles the effect's shaders in this process: when a program is made, and once
// more at the first draws that use it (Mesa's llvmpipe turns each into machine code then). A
// shader it takes minutes over would hold the viewer without an answer, its window ignoring
// even the close request. Work that may compile is done under a deadline (DriverDeadline, as
// long as the effect's own compile may take): past it the viewer says so on one line and ends
// with exit code 0, as a failed effect build ends it. A watchdog thread keeps the time; arming
// and disarming it wakes nothing.
#pragma once

#include <chrono>

namespace platform {

constexpr std::chrono::seconds kDriverDeadline{10};

// Armed for its lifetime; nested ones count as the outermost. `what` names the work for the
// line, "... did not finish <what> within 10 s": it must outlive the guard.
class DriverDeadline {
public:
    explicit DriverDeadline(const char* what);
    ~DriverDeadline();
    DriverDeadline(const DriverDeadline&) = delete;
    DriverDeadline& operator=(const DriverDeadline&) = delete;
};

}  // namespace platform
