/*
 * Writes the layer's messages to stderr as one line each, "call: text". The variadic functions
 * collect their arguments and pass them to say, which formats and prints; errors go straight
 * through, while the once-only kinds first ask the caller's SaidOnce.
 */
#include "platform/common/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

void say(const char* call, const char* format, va_list args) {
    char text[512];
    // Longer text is cut to 511 characters and the terminator.
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s: %s\n", call, text);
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
