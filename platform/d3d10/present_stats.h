// Inside the layer: counts of what Present did, for the tests and benchmarks that watch the
// program from outside. Off unless MRTVIEWER_PRESENT_STATS names a file; then the file holds
// one line, rewritten in place at each Present (no system call: the file is mapped):
//   presents <n> drawn <n> shown <n>
// presents: Present calls carried out; drawn: frames whose device work was run (the others
// repeated the frame before); shown: frames copied to the window.
#pragma once

#include <cstddef>

namespace platform::gl {

class PresentStats {
public:
    PresentStats();  // reads the environment
    ~PresentStats();
    PresentStats(const PresentStats&) = delete;
    PresentStats& operator=(const PresentStats&) = delete;

    void count(bool drawn, bool shown);

private:
    void write();

    char* line_ = nullptr;  // the mapped file, or null when off
    unsigned long presents_ = 0;
    unsigned long drawn_ = 0;
    unsigned long shown_ = 0;
};

}  // namespace platform::gl
