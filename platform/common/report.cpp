#include "platform/common/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {
namespace {

void say(const char* call, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s: %s\n", call, text);
#ifdef _WIN32
    // The Windows program is a GUI program, whose stderr goes nowhere: the line goes to the
    // debugger output too, where the program's own start-up errors go. A fixed buffer, as this
    // also reports memory running out.
    char line[sizeof text + 128];
    std::snprintf(line, sizeof line, "%s: %s\n", call, text);
    OutputDebugStringA(line);
#endif
}

}  // namespace

bool debugLayerNotes() {
    // Read at each note (notes are rare), so that a test can turn them on and off.
    const char* value = std::getenv("MRTVIEWER_DEBUG_LAYER");
    return value != nullptr && std::strcmp(value, "1") == 0;
}

void reportErrorV(const char* call, const char* format, va_list args) { say(call, format, args); }

void reportError(const char* call, const char* format, ...) {
    va_list args;
    va_start(args, format);
    say(call, format, args);
    va_end(args);
}

void reportErrorOnce(SaidOnce& once, const char* call, const char* format, ...) {
    if (!once.first()) return;
    va_list args;
    va_start(args, format);
    say(call, format, args);
    va_end(args);
}

void reportNote(SaidOnce& once, const char* call, const char* format, ...) {
    // The order matters: while notes are off, first() is not reached and the flag stays unused.
    if (!debugLayerNotes() || !once.first()) return;
    va_list args;
    va_start(args, format);
    say(call, format, args);
    va_end(args);
}

}  // namespace platform
