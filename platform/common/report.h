// What the layer says on stderr, and on Windows in the debugger output as well. Two kinds of
// line, each prefixed with the call it is about:
// - an error: a call the layer refuses or cannot carry out (it also returns a failure);
//   always said, on every call, unless the caller gives a flag to say it once.
// - a note: the layer did what Direct3D does where the program may not expect it (the hazard
//   rule, a draw with nothing to draw). Direct3D says such things only through its debug
//   layer; here they are said once each, and only when MRTVIEWER_DEBUG_LAYER=1 is set.
#pragma once

#include <atomic>
#include <cstdarg>

namespace platform {

// A line that is said at most once for the life of its owner.
class SaidOnce {
public:
    // True the first time only.
    bool first() { return !said_.exchange(true); }

private:
    std::atomic<bool> said_{false};
};

void reportError(const char* call, const char* format, ...) __attribute__((format(printf, 2, 3)));
void reportErrorV(const char* call, const char* format, va_list args);
void reportErrorOnce(SaidOnce& once, const char* call, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
void reportNote(SaidOnce& once, const char* call, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// Whether the notes are wanted: MRTVIEWER_DEBUG_LAYER=1 in the environment. A note not said
// because they are off is said later, once, if they are turned on.
bool debugLayerNotes();

}  // namespace platform
