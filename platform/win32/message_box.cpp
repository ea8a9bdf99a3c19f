// MessageBoxA on SDL's simple message box, and OutputDebugStringA to stderr.
#include "platform/win32/inherited_state.h"
#include "platform/win32/text_encoding.h"
#include "platform/common/report.h"
#include "platform/common/window_handles.h"

#include <windows.h>

#include <SDL.h>

#include <cstdio>
#include <string>

namespace {

// The parts of the type that are supported: the OK button alone, with or without an icon.
constexpr UINT kButtonMask = 0x0000000F;
constexpr UINT kIconMask = 0x000000F0;

// Code page 932 text as UTF-8; bytes that do not convert are passed on unchanged.
std::string readable(LPCSTR cp932) {
    std::string utf8;
    if (!platform::cp932ToUtf8(cp932, utf8)) utf8 = cp932;
    return utf8;
}

}  // namespace

int WINAPI MessageBoxA(HWND hWnd, LPCSTR lpText, LPCSTR lpCaption, UINT uType) {
    UINT icon = uType & kIconMask;
    if ((uType & kButtonMask) != MB_OK || (uType & ~(kButtonMask | kIconMask)) != 0 ||
        (icon != 0 && icon != MB_ICONERROR && icon != MB_ICONWARNING && icon != MB_ICONINFORMATION)) {
        platform::reportError("MessageBoxA",
                              "only MB_OK with an error, warning or information icon is supported");
        return 0;
    }
    SDL_Window* owner = nullptr;
    if (hWnd) {
        owner = platform::sdlWindowFromHandle(hWnd);
        if (!owner) {
            platform::reportError("MessageBoxA", "the owner is not a window");
            return 0;
        }
    }
    // A null caption is "Error", as on Windows.
    std::string caption = readable(lpCaption ? lpCaption : "Error");
    std::string text = readable(lpText ? lpText : "");
    Uint32 flags = icon == MB_ICONERROR         ? SDL_MESSAGEBOX_ERROR
                   : icon == MB_ICONWARNING     ? SDL_MESSAGEBOX_WARNING
                   : icon == MB_ICONINFORMATION ? SDL_MESSAGEBOX_INFORMATION
                                                : 0;
    // Without a display the box's own words go to stderr, and SDL is not asked: it would try
    // its message boxes one after the other, down to a "zenity" found through PATH.
    if (!owner && !platform::displayReachable()) {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
        return IDOK;
    }
    // SDL shows a simple message box with or without its video subsystem, from a forked
    // process where no video subsystem is up; it returns once the box has been dismissed. The
    // layer starts no thread of its own that could run across that fork.
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), owner) != 0) {
        platform::reportError("MessageBoxA", "cannot show a message box (%s); caption and text follow",
                              SDL_GetError());
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());  // the box's own words
    }
    return IDOK;
}

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
    if (!lpOutputString) return;
    std::fputs(readable(lpOutputString).c_str(), stderr);
    std::fflush(stderr);
}
