// Work the layer does on a thread of its own while the program's window and device come up.
//
// One part of the layer (the effect compiler) may name work that touches neither GL nor the
// device and that a later call of its own needs done. It starts once the first window exists,
// so that it never runs while a message box may be shown (SDL shows the box from a forked
// process); whoever needs it done, a message box, or the end of the process waits for it.
#pragma once

namespace platform {

struct WindowWork {
    void (*start)();   // starts the work on its thread; called at most once
    void (*finish)();  // returns once the work is done (at once when it never started)
};

// Names the work; a part of the layer calls it while the process starts.
void setWindowWork(WindowWork work);
// CreateWindowExA calls this once it has made a window: the work starts, the first time.
void windowCreated();
// MessageBoxA calls this before it shows a box.
void finishWindowWork();

}  // namespace platform
