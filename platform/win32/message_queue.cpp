// The message queue on SDL2: PeekMessageA, TranslateMessage, DispatchMessageA, PostMessageA,
// SendMessageA, DefWindowProcA, PostQuitMessage.
//
// There is one queue (one thread). PeekMessageA first moves every waiting SDL event into it as
// the Win32 message Windows would post for that input, then hands out the oldest message.
// Posted messages, input and WM_QUIT are all kept in the order they arrived.
#include "platform/win32/text_encoding.h"
#include "platform/common/report.h"
#include "platform/win32/win32_layer.h"

#include <algorithm>
#include <deque>

namespace platform {

namespace {

std::deque<MSG>& messageQueue() {
    static std::deque<MSG> queue;
    return queue;
}

// Mouse buttons held, as the button events so far have left them.
Uint32 heldButtons = 0;

// The MK_* flags of mouse messages for the given SDL button mask and the current modifiers.
WPARAM keyStateFlags(Uint32 buttons) {
    WPARAM flags = 0;
    if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
    SDL_Keymod modifiers = SDL_GetModState();
    if (modifiers & KMOD_SHIFT) flags |= MK_SHIFT;
    if (modifiers & KMOD_CTRL) flags |= MK_CONTROL;
    return flags;
}

// Client coordinates as mouse messages pack them: x in the low word, y in the high word.
LPARAM pointParam(int x, int y) { return MAKELPARAM(x, y); }

// A window that has not captured the mouse gets mouse messages only while the cursor is over its
// client area; the X server keeps reporting a drag that has left the window, so those are dropped.
bool insideClientArea(SDL_Window* window, int x, int y) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window, &width, &height);
    return x >= 0 && y >= 0 && x < width && y < height;
}

void post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG queued = {};
    queued.hwnd = hWnd;
    queued.message = message;
    queued.wParam = wParam;
    queued.lParam = lParam;
    postToQueue(queued);
}

void queueWindowEvent(const SDL_WindowEvent& event) {
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record) return;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:  // the window manager's close request
        post(record->handle, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
        bool maximized = (SDL_GetWindowFlags(record->sdlWindow) & SDL_WINDOW_MAXIMIZED) != 0;
        post(record->handle, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
             MAKELPARAM(event.data1, event.data2));
        break;
    }
    case SDL_WINDOWEVENT_MINIMIZED: post(record->handle, WM_SIZE, SIZE_MINIMIZED, 0); break;
    default: break;
    }
}

void queueMouseMotion(const SDL_MouseMotionEvent& event) {
    heldButtons = event.state;
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record || !insideClientArea(record->sdlWindow, event.x, event.y)) return;
    post(record->handle, WM_MOUSEMOVE, keyStateFlags(event.state), pointParam(event.x, event.y));
}

void queueMouseButton(const SDL_MouseButtonEvent& event) {
    UINT message = 0;
    switch (event.button) {
    case SDL_BUTTON_LEFT: message = event.state == SDL_PRESSED ? WM_LBUTTONDOWN : WM_LBUTTONUP; break;
    case SDL_BUTTON_RIGHT: message = event.state == SDL_PRESSED ? WM_RBUTTONDOWN : WM_RBUTTONUP; break;
    case SDL_BUTTON_MIDDLE: message = event.state == SDL_PRESSED ? WM_MBUTTONDOWN : WM_MBUTTONUP; break;
    default: return;  // extra buttons have no message here
    }
    if (event.state == SDL_PRESSED) {
        heldButtons |= SDL_BUTTON(event.button);
    } else {
        heldButtons &= ~SDL_BUTTON(event.button);
    }
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record || !insideClientArea(record->sdlWindow, event.x, event.y)) return;
    post(record->handle, message, keyStateFlags(heldButtons), pointParam(event.x, event.y));
}

void queueMouseWheel(const SDL_MouseWheelEvent& event) {
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record || event.y == 0) return;  // horizontal scrolling has no message here
    // One notch is WHEEL_DELTA; forward (away from the user) is positive, as on Windows.
    long delta = static_cast<long>(event.y) * WHEEL_DELTA;
    if (event.direction == SDL_MOUSEWHEEL_FLIPPED) delta = -delta;
    delta = std::clamp(delta, -32768L, 32767L);  // the delta is a signed 16-bit word
    // The wheel message carries the cursor in screen coordinates.
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(record->sdlWindow, &windowX, &windowY);
    post(record->handle, WM_MOUSEWHEEL, MAKEWPARAM(keyStateFlags(heldButtons), delta),
         pointParam(windowX + event.mouseX, windowY + event.mouseY));
}

void queueTextInput(const SDL_TextInputEvent& event) {
    WindowRecord* record = findWindowBySdlId(event.windowID);
    if (!record) return;
    // An ANSI window gets its characters in code page 932, a double-byte character as two
    // WM_CHAR messages (lead byte first), each with a repeat count of 1 in lParam.
    for (unsigned char byte : utf8ToCp932(event.text)) post(record->handle, WM_CHAR, byte, 1);
}

void queueSdlEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_WINDOWEVENT: queueWindowEvent(event.window); break;
    case SDL_MOUSEMOTION: queueMouseMotion(event.motion); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: queueMouseButton(event.button); break;
    case SDL_MOUSEWHEEL: queueMouseWheel(event.wheel); break;
    case SDL_TEXTINPUT: queueTextInput(event.text); break;
    default: break;  // SDL_QUIT included: closing goes through WM_CLOSE of the window
    }
}

}  // namespace

void postToQueue(const MSG& message) {
    MSG queued = message;
    queued.time = SDL_GetTicks();
    if (videoReady()) {
        int x = 0;
        int y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        queued.pt = {x, y};
    }
    messageQueue().push_back(queued);
}

void discardQueuedMessages(HWND hWnd) {
    auto& queue = messageQueue();
    queue.erase(std::remove_if(queue.begin(), queue.end(), [hWnd](const MSG& m) { return m.hwnd == hWnd; }),
                queue.end());
}

}  // namespace platform

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax, UINT wRemoveMsg) {
    if (!lpMsg || hWnd || wMsgFilterMin != 0 || wMsgFilterMax != 0 ||
        (wRemoveMsg != PM_REMOVE && wRemoveMsg != PM_NOREMOVE)) {
        // Said once: a pump that polls with these arguments would repeat it every turn.
        static platform::SaidOnce unsupported;
        platform::reportErrorOnce(unsupported, "PeekMessageA",
                                  "only a record, no window filter, the range 0..0 and PM_REMOVE or "
                                  "PM_NOREMOVE are supported");
        return FALSE;
    }
    if (platform::videoReady()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) platform::queueSdlEvent(event);
    }
    auto& queue = platform::messageQueue();
    if (queue.empty()) return FALSE;  // the record keeps what it held
    *lpMsg = queue.front();
    if (wRemoveMsg == PM_REMOVE) queue.pop_front();
    return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* lpMsg) {
    // Characters are queued as WM_CHAR straight from SDL's text input, and no key messages are
    // queued, so there is never anything to translate.
    (void)lpMsg;
    return FALSE;
}

LRESULT WINAPI DispatchMessageA(const MSG* lpMsg) {
    if (!lpMsg || !lpMsg->hwnd) return 0;  // WM_QUIT and other thread messages go to no window
    platform::WindowRecord* record = platform::findWindow(lpMsg->hwnd);
    if (!record) return 0;
    return record->procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam);
}

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    if (hWnd && !platform::findWindow(hWnd)) {
        platform::reportError("PostMessageA", "not a window");
        return FALSE;
    }
    platform::post(hWnd, Msg, wParam, lParam);
    return TRUE;
}

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    platform::WindowRecord* record = platform::findWindow(hWnd);
    if (!record) {
        platform::reportError("SendMessageA", "not a window");
        return 0;
    }
    return record->procedure(hWnd, Msg, wParam, lParam);
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // The close request destroys the window, which sends it WM_DESTROY. Every other message
    // the layer sends needs nothing by default.
    if (Msg == WM_CLOSE) DestroyWindow(hWnd);
    return 0;
}

void WINAPI PostQuitMessage(int nExitCode) {
    platform::post(nullptr, WM_QUIT, static_cast<WPARAM>(nExitCode), 0);
}
