// Window classes and windows on SDL2: RegisterClassExA, AdjustWindowRect, CreateWindowExA,
// ShowWindow, DestroyWindow, IsWindow, GetClientRect.
#include "platform/win32/inherited_state.h"
#include "platform/win32/text_encoding.h"
#include "platform/common/report.h"
#include "platform/win32/win32_layer.h"
#include "platform/common/window_handles.h"

#include <map>
#include <memory>
#include <string>

namespace platform {

namespace {

// The frame a WS_OVERLAPPEDWINDOW window has on Windows 10 at 96 dpi: an 8-pixel sizing border
// on every side and a 23-pixel caption above the client area. AdjustWindowRect adds it and
// CreateWindowExA takes it off again, so a window made from an adjusted rectangle has exactly the
// client size asked for. The window manager draws its own decorations around the SDL window.
constexpr LONG kFrameBorder = 8;
constexpr LONG kCaptionHeight = 23;

struct WindowClass {
    WNDCLASSEXA description;
    std::string name;
};

std::map<std::string, WindowClass>& windowClasses() {
    static std::map<std::string, WindowClass> classes;
    return classes;
}

std::map<HWND, std::unique_ptr<WindowRecord>>& windows() {
    static std::map<HWND, std::unique_ptr<WindowRecord>> records;
    return records;
}

ATOM nextAtom = 0xC000;               // where Windows starts numbering registered classes
std::uintptr_t nextHandle = 0x10010;  // handles are never reused

// The only window style the layer supports, with or without WS_VISIBLE.
bool supportedStyle(DWORD dwStyle) {
    return (dwStyle & ~static_cast<DWORD>(WS_VISIBLE)) == WS_OVERLAPPEDWINDOW;
}

// Counts, as SDL takes them from the window system (whoever reads the queue, and when), the
// events after which a window must be given its image again.
int countExposures(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT) return 0;
    switch (event->window.event) {
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESIZED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        if (WindowRecord* record = platform::findWindowBySdlId(event->window.windowID)) ++record->exposures;
        break;
    default: break;
    }
    return 0;
}

// Brings up SDL's video subsystem once; on failure says why on stderr.
bool startVideo() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Ctrl+C and SIGTERM end the program as they would any other; SDL would turn them into
    // SDL_QUIT events, which have no Win32 message.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Only a real display will do: without one SDL would fall back to its offscreen driver and
    // run with no window anyone can see. SDL_VIDEODRIVER in the environment still wins.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, SDL_getenv("WAYLAND_DISPLAY") ? "x11,wayland" : "x11");
    // Before any GL context: llvmpipe's drawing threads within the user's process limit.
    platform::fitDrawingThreadsToProcessLimit();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        platform::reportError("CreateWindowExA", "no display to open a window on (%s); is DISPLAY set?",
                              SDL_GetError());
        return false;
    }
    platform::endOnXErrors();
    // Characters arrive as SDL text input events, which the queue turns into WM_CHAR.
    SDL_StartTextInput();
    SDL_AddEventWatch(countExposures, nullptr);
    return true;
}

}  // namespace

WindowRecord* findWindow(HWND hWnd) {
    auto found = windows().find(hWnd);
    return found == windows().end() ? nullptr : found->second.get();
}

WindowRecord* findWindowBySdlId(Uint32 windowId) {
    for (auto& entry : windows()) {
        if (SDL_GetWindowID(entry.second->sdlWindow) == windowId) return entry.second.get();
    }
    return nullptr;
}

bool videoReady() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

SDL_Window* sdlWindowFromHandle(HWND hWnd) {
    WindowRecord* record = findWindow(hWnd);
    return record ? record->sdlWindow : nullptr;
}

unsigned windowExposures(HWND hWnd) {
    WindowRecord* record = findWindow(hWnd);
    return record ? record->exposures : 0;
}

HINSTANCE processInstance() {
    static HINSTANCE__ instance = {};
    return &instance;
}

void shutdownWindowing() {
    // The process is ending: windows go without any further message to their procedures.
    for (auto& entry : windows()) SDL_DestroyWindow(entry.second->sdlWindow);
    windows().clear();
    SDL_Quit();
}

}  // namespace platform

using platform::WindowRecord;

ATOM WINAPI RegisterClassExA(const WNDCLASSEXA* lpwcx) {
    if (!lpwcx || lpwcx->cbSize != sizeof(WNDCLASSEXA) || !lpwcx->lpfnWndProc) {
        platform::reportError("RegisterClassExA",
                              "no class description, wrong cbSize or no window procedure");
        return 0;
    }
    // Class names given as atoms (MAKEINTATOM) are not supported.
    if (!lpwcx->lpszClassName || reinterpret_cast<std::uintptr_t>(lpwcx->lpszClassName) < 0x10000 ||
        lpwcx->lpszClassName[0] == '\0') {
        platform::reportError("RegisterClassExA", "the class needs a class name string");
        return 0;
    }
    if (lpwcx->cbClsExtra != 0 || lpwcx->cbWndExtra != 0) {
        platform::reportError("RegisterClassExA", "extra class or window bytes are not supported");
        return 0;
    }
    std::string name = lpwcx->lpszClassName;
    if (platform::windowClasses().count(name)) {
        platform::reportError("RegisterClassExA", "the class is already registered");
        return 0;
    }
    platform::WindowClass& windowClass = platform::windowClasses()[name];
    windowClass.description = *lpwcx;
    windowClass.name = name;
    windowClass.description.lpszClassName = windowClass.name.c_str();
    windowClass.description.lpszMenuName = nullptr;
    return platform::nextAtom++;
}

BOOL WINAPI AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu) {
    if (!lpRect || !platform::supportedStyle(dwStyle) || bMenu) {
        platform::reportError("AdjustWindowRect", "only WS_OVERLAPPEDWINDOW without a menu is supported");
        return FALSE;
    }
    lpRect->left -= platform::kFrameBorder;
    lpRect->top -= platform::kFrameBorder + platform::kCaptionHeight;
    lpRect->right += platform::kFrameBorder;
    lpRect->bottom += platform::kFrameBorder;
    return TRUE;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int X,
                            int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance,
                            LPVOID lpParam) {
    if (dwExStyle != 0 || !platform::supportedStyle(dwStyle) || hWndParent || hMenu) {
        platform::reportError("CreateWindowExA",
                              "only a top-level WS_OVERLAPPEDWINDOW window without "
                              "extended style, parent or menu is supported");
        return nullptr;
    }
    if (nWidth == CW_USEDEFAULT || nHeight == CW_USEDEFAULT) {
        platform::reportError("CreateWindowExA", "a default window size is not supported");
        return nullptr;
    }
    auto windowClass =
        lpClassName ? platform::windowClasses().find(lpClassName) : platform::windowClasses().end();
    if (windowClass == platform::windowClasses().end()) {
        platform::reportError("CreateWindowExA", "the window class is not registered");
        return nullptr;
    }
    std::string title;
    if (!platform::cp932ToUtf8(lpWindowName ? lpWindowName : "", title)) {
        platform::reportError("CreateWindowExA", "the window name is not valid code page 932 text");
        return nullptr;
    }
    // The client area is the outer size less the frame AdjustWindowRect adds.
    int clientWidth = nWidth - 2 * platform::kFrameBorder;
    int clientHeight = nHeight - 2 * platform::kFrameBorder - platform::kCaptionHeight;
    if (clientWidth <= 0 || clientHeight <= 0) {
        platform::reportError("CreateWindowExA", "the window is too small for a client area");
        return nullptr;
    }
    if (!platform::startVideo()) return nullptr;

    // With X at CW_USEDEFAULT the system places the window and Y is ignored.
    int clientX = SDL_WINDOWPOS_UNDEFINED;
    int clientY = SDL_WINDOWPOS_UNDEFINED;
    if (X != CW_USEDEFAULT) {
        clientX = X + platform::kFrameBorder;
        clientY = Y + platform::kFrameBorder + platform::kCaptionHeight;
    }
    // WS_OVERLAPPEDWINDOW has a sizing frame, so the window is resizable. It starts hidden, as
    // on Windows, until ShowWindow or WS_VISIBLE shows it.
    SDL_Window* sdlWindow = SDL_CreateWindow(title.c_str(), clientX, clientY, clientWidth, clientHeight,
                                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
    if (!sdlWindow) {
        platform::reportError("CreateWindowExA", "SDL could not create the window (%s)", SDL_GetError());
        return nullptr;
    }

    HWND handle = reinterpret_cast<HWND>(platform::nextHandle);
    platform::nextHandle += 0x10;
    auto record = std::make_unique<WindowRecord>();
    record->handle = handle;
    record->sdlWindow = sdlWindow;
    record->procedure = windowClass->second.description.lpfnWndProc;
    record->destroying = false;
    platform::windows()[handle] = std::move(record);

    // WM_CREATE is sent before CreateWindowExA returns; -1 from it destroys the window again.
    CREATESTRUCTA create = {lpParam,
                            hInstance,
                            hMenu,
                            hWndParent,
                            nHeight,
                            nWidth,
                            Y,
                            X,
                            static_cast<LONG>(dwStyle),
                            lpWindowName,
                            windowClass->second.name.c_str(),
                            dwExStyle};
    if (SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    if (dwStyle & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
    return handle;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
    WindowRecord* record = platform::findWindow(hWnd);
    if (!record) {
        platform::reportError("ShowWindow", "not a window");
        return FALSE;
    }
    SDL_Window* window = record->sdlWindow;
    bool wasVisible = (SDL_GetWindowFlags(window) & SDL_WINDOW_SHOWN) != 0;
    bool show = true;
    switch (nCmdShow) {
    case SW_HIDE: show = false; break;
    case SW_SHOWNORMAL:
    case SW_RESTORE: SDL_RestoreWindow(window); break;
    case SW_SHOW:
    case SW_SHOWNA:
    case SW_SHOWNOACTIVATE:
    case SW_SHOWDEFAULT: break;
    case SW_SHOWMAXIMIZED: SDL_MaximizeWindow(window); break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(window); break;
    default: platform::reportError("ShowWindow", "show command %d is not supported", nCmdShow); return FALSE;
    }
    if (show != wasVisible) SendMessageA(hWnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    if (show) {
        SDL_ShowWindow(window);
    } else {
        SDL_HideWindow(window);
    }
    return wasVisible ? TRUE : FALSE;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
    WindowRecord* record = platform::findWindow(hWnd);
    if (!record || record->destroying) {
        platform::reportError("DestroyWindow", "not a window, or already being destroyed");
        return FALSE;
    }
    record->destroying = true;
    SendMessageA(hWnd, WM_DESTROY, 0, 0);
    platform::discardQueuedMessages(hWnd);
    SDL_DestroyWindow(record->sdlWindow);
    platform::windows().erase(hWnd);
    return TRUE;
}

BOOL WINAPI IsWindow(HWND hWnd) { return platform::findWindow(hWnd) ? TRUE : FALSE; }

BOOL WINAPI GetClientRect(HWND hWnd, LPRECT lpRect) {
    WindowRecord* record = platform::findWindow(hWnd);
    if (!record || !lpRect) {
        platform::reportError("GetClientRect", "not a window, or no rectangle");
        return FALSE;
    }
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(record->sdlWindow, &width, &height);
    *lpRect = {0, 0, width, height};
    return TRUE;
}
