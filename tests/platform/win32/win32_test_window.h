// A registered class with a recording window procedure, and a fixture that opens one 800 x 800
// window of it, parks the pointer away from it and empties the queue.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/common/window_handles.h"
#include "tests/support/test_window.h"

struct RecordedMessage {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Every message the recording procedure has received, in order.
inline std::vector<RecordedMessage>& recordedMessages() {
    static std::vector<RecordedMessage> messages;
    return messages;
}

// The window name and style WM_CREATE carried, copied while its CREATESTRUCTA was alive.
struct CreateSeen {
    std::string name;
    LONG style;
};
inline CreateSeen& createSeen() {
    static CreateSeen seen;
    return seen;
}

// What the recording procedure returns for WM_CREATE.
inline LRESULT& createResult() {
    static LRESULT result = 0;
    return result;
}

// Records the message; posts the quit message on WM_DESTROY, as the program's procedure does;
// leaves everything else to DefWindowProcA.
inline LRESULT CALLBACK recordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    recordedMessages().push_back({hWnd, message, wParam, lParam});
    if (message == WM_CREATE) {
        auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        createSeen() = {create->lpszName, create->style};
        return createResult();
    }
    if (message == WM_DESTROY) {
        PostQuitMessage(7);
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// "テスト窓" in code page 932.
inline const char* testClassName() { return "\x83\x65\x83\x58\x83\x67\x91\x8b"; }

// Registers the recording class once per process.
inline void registerTestClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSEXA windowClass = {};
    windowClass.cbSize = sizeof(WNDCLASSEXA);
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = recordingProc;
    windowClass.hInstance = nullptr;
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_WINDOW + 1));
    windowClass.lpszClassName = testClassName();
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    registered = true;
}

// A window of the test class whose client area is 800 x 800, as the program's.
inline HWND createRecordingWindow(const char* title) {
    return testsupport::createTestWindow(title, testClassName());
}

// Takes every waiting message, dispatching each, until the queue stays empty for a moment.
inline std::vector<MSG> drainMessages() {
    std::vector<MSG> taken;
    for (int quietTurns = 0; quietTurns < 5;) {
        MSG message = {};
        if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            taken.push_back(message);
            DispatchMessageA(&message);
            quietTurns = 0;
        } else {
            SDL_Delay(10);
            ++quietTurns;
        }
    }
    return taken;
}

class Win32WindowTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(registerTestClass());
        createResult() = 0;
        window = createRecordingWindow("window");
        ASSERT_NE(window, nullptr) << "needs a display (DISPLAY)";
        ShowWindow(window, SW_SHOWDEFAULT);
        sdlWindow = platform::sdlWindowFromHandle(window);
        ASSERT_NE(sdlWindow, nullptr);
        // Real pointer events must not mix with the ones a test pushes.
        SDL_WarpMouseGlobal(4000, 4000);
        drainMessages();
        recordedMessages().clear();
    }

    void TearDown() override {
        if (IsWindow(window)) DestroyWindow(window);
        drainMessages();
        recordedMessages().clear();
    }

    HWND window = nullptr;
    SDL_Window* sdlWindow = nullptr;
};
