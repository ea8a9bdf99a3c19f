// Tests of platform/win32/window.cpp, and of the message box style that message_box.cpp refuses.
// Window classes and windows: titles, sizes, the messages of creation and showing, and the calls
// the layer refuses.
#include "win32_test_window.h"

#include <string>

namespace {

// "マルチレンダーターゲットサンプルプログラム" in code page 932.
const char kProgramTitle[] =
    "\x83\x7d\x83\x8b\x83\x60\x83\x8c\x83\x93\x83\x5f\x81\x5b\x83\x5e\x81\x5b\x83\x51\x83\x62\x83\x67"
    "\x83\x54\x83\x93\x83\x76\x83\x8b\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80";

// The rectangle goes in as the wanted client area and comes out as the outer window, so the edges
// move outward. If the left edge becomes -8, the right and bottom edges must become 808, while the
// top must lie above -8 because the caption adds to the border there.
TEST(Win32AdjustWindowRectTest, AddsTheFrameOfAnOverlappedWindow) {
    RECT frame = {0, 0, 800, 800};
    ASSERT_TRUE(AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE));
    // A sizing border on every side and a caption above.
    EXPECT_LT(frame.left, 0);
    EXPECT_LT(frame.top, frame.left);
    EXPECT_GT(frame.right, 800);
    EXPECT_GT(frame.bottom, 800);
    EXPECT_EQ(frame.right - 800, -frame.left);
    EXPECT_EQ(frame.bottom - 800, -frame.left);
}

// The title goes in as code page 932 bytes and is read back from SDL, which holds UTF-8, so a
// title passed through unconverted would fail the comparison. The size is checked through SDL and
// through GetClientRect, since the two must agree that 800 x 800 excludes the frame.
TEST_F(Win32WindowTest, TitleIsShownAsUtf8AndClientAreaIsTheAskedSize) {
    HWND titled = createRecordingWindow(kProgramTitle);
    ASSERT_NE(titled, nullptr);
    SDL_Window* sdl = platform::sdlWindowFromHandle(titled);
    ASSERT_NE(sdl, nullptr);
    EXPECT_EQ(std::string(SDL_GetWindowTitle(sdl)), u8"マルチレンダーターゲットサンプルプログラム");
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(sdl, &width, &height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 800);
    RECT client = {};
    ASSERT_TRUE(GetClientRect(titled, &client));
    // A client rectangle is relative to its own origin, so left and top are 0, and right and
    // bottom are the width and height.
    EXPECT_EQ(client.left, 0);
    EXPECT_EQ(client.top, 0);
    EXPECT_EQ(client.right, 800);
    EXPECT_EQ(client.bottom, 800);
    // The window is made for the Direct3D side: OpenGL, resizable like WS_OVERLAPPEDWINDOW.
    Uint32 flags = SDL_GetWindowFlags(sdl);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    // TearDown destroys the fixture's own window, not this one, so the test has to do it.
    EXPECT_TRUE(DestroyWindow(titled));
}

// SetUp clears the record after showing its own window, so index 0 here is the first message
// caused by the second window.
TEST_F(Win32WindowTest, CreationSendsWmCreateAndShowingSendsWmShowWindow) {
    HWND second = createRecordingWindow("second");
    ASSERT_NE(second, nullptr);
    // Exactly one message is expected. Asserting the size first also keeps the indexing below
    // within the vector.
    ASSERT_EQ(recordedMessages().size(), 1u);
    EXPECT_EQ(recordedMessages()[0].hwnd, second);
    EXPECT_EQ(recordedMessages()[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(createSeen().name, "second");
    EXPECT_EQ(static_cast<DWORD>(createSeen().style), static_cast<DWORD>(WS_OVERLAPPEDWINDOW));
    // Hidden until shown; ShowWindow answers whether it was visible before.
    EXPECT_FALSE(SDL_GetWindowFlags(platform::sdlWindowFromHandle(second)) & SDL_WINDOW_SHOWN);
    EXPECT_FALSE(ShowWindow(second, SW_SHOWDEFAULT));
    EXPECT_TRUE(SDL_GetWindowFlags(platform::sdlWindowFromHandle(second)) & SDL_WINDOW_SHOWN);
    // The test drains no queue between ShowWindow and this count, so WM_SHOWWINDOW must have
    // reached the procedure by the time the call returns.
    ASSERT_EQ(recordedMessages().size(), 2u);
    EXPECT_EQ(recordedMessages()[1].message, static_cast<UINT>(WM_SHOWWINDOW));
    EXPECT_EQ(recordedMessages()[1].wParam, static_cast<WPARAM>(TRUE));
    // TRUE reports that the window was visible before the call, not that hiding it succeeded.
    EXPECT_TRUE(ShowWindow(second, SW_HIDE));
    EXPECT_FALSE(SDL_GetWindowFlags(platform::sdlWindowFromHandle(second)) & SDL_WINDOW_SHOWN);
    EXPECT_TRUE(DestroyWindow(second));
}

// recordingProc returns createResult() for WM_CREATE, and -1 there vetoes the creation. The value
// outlives this test, which is why SetUp puts it back to 0 before opening its window.
TEST_F(Win32WindowTest, MinusOneFromWmCreateDestroysTheWindowAgain) {
    createResult() = -1;
    EXPECT_EQ(createRecordingWindow("refused"), nullptr);
    ASSERT_EQ(recordedMessages().size(), 2u);
    EXPECT_EQ(recordedMessages()[0].message, static_cast<UINT>(WM_CREATE));
    EXPECT_EQ(recordedMessages()[1].message, static_cast<UINT>(WM_DESTROY));
    // The caller got nullptr, so the recorded message is where the handle can still be found. Both
    // lookups must have forgotten it.
    EXPECT_FALSE(IsWindow(recordedMessages()[0].hwnd));
    EXPECT_EQ(platform::sdlWindowFromHandle(recordedMessages()[0].hwnd), nullptr);
}

// A call with arguments the layer does not support fails and says so on stderr.
struct RefusedCall {
    // Becomes the last part of the test's name, so it must be unique in the list and hold nothing
    // but letters, digits and underscores.
    const char* name;
    bool (*call)();  // true when the call failed as it should
    const char* stderrMentions;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RefusedCall. Without it a failure would print the struct's raw bytes.
void PrintTo(const RefusedCall& c, std::ostream* os) { *os << c.name; }

class Win32RefusedCallTest : public testing::TestWithParam<RefusedCall> {};

TEST_P(Win32RefusedCallTest, FailsLoudly) {
    // This fixture opens no window and so registers the class itself. The create cases need it to
    // get past the class lookup, and registerTwice needs the name to be taken already.
    ASSERT_NO_FATAL_FAILURE(registerTestClass());
    testing::internal::CaptureStderr();
    // The result is kept until the capture has ended, so the captured text holds what the call
    // wrote and no assertion output.
    bool failed = GetParam().call();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(failed);
    EXPECT_NE(said.find(GetParam().stderrMentions), std::string::npos) << said;
    // The first newline must be the last character, which means one complete line. Empty text
    // would also pass here, as npos equals 0 - 1 wrapped around, but the search above has already
    // failed on it.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line: " << said;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, Win32RefusedCallTest,
    testing::Values(
        RefusedCall{"adjustWithMenu",
                    [] {
                        RECT r = {0, 0, 8, 8};
                        // The style is the accepted one, so the menu flag is the reason for the
                        // refusal.
                        return !AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, TRUE);
                    },
                    "AdjustWindowRect"},
        RefusedCall{"adjustOtherStyle",
                    [] {
                        RECT r = {0, 0, 8, 8};
                        return !AdjustWindowRect(&r, WS_CAPTION, FALSE);
                    },
                    "AdjustWindowRect"},
        RefusedCall{"createUnregisteredClass",
                    [] {
                        return CreateWindowExA(0, "no such class", "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                               400, 400, nullptr, nullptr, nullptr, nullptr) == nullptr;
                    },
                    "not registered"},
        RefusedCall{"createExtendedStyle",
                    [] {
                        // The class is registered and the size is given, which leaves the non-zero
                        // extended style as the reason.
                        return CreateWindowExA(0x8, testClassName(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                               0, 400, 400, nullptr, nullptr, nullptr, nullptr) == nullptr;
                    },
                    "CreateWindowExA"},
        RefusedCall{"createDefaultSize",
                    [] {
                        // Here the width is CW_USEDEFAULT, where the neighbouring cases pass 400 x
                        // 400.
                        return CreateWindowExA(0, testClassName(), "", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, 0,
                                               CW_USEDEFAULT, 0, nullptr, nullptr, nullptr,
                                               nullptr) == nullptr;
                    },
                    "default window size"},
        RefusedCall{"createBadTitle",
                    [] {
                        // The title is a lead byte without its trail byte, so it has no UTF-8
                        // form.
                        return CreateWindowExA(0, testClassName(), "\x83", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                                               0, 400, 400, nullptr, nullptr, nullptr, nullptr) == nullptr;
                    },
                    "code page 932"},
        RefusedCall{"registerTwice",
                    [] {
                        // The size field is right, so the name already taken by
                        // registerTestClass() is what gets refused.
                        WNDCLASSEXA c = {};
                        c.cbSize = sizeof(c);
                        c.lpfnWndProc = recordingProc;
                        c.lpszClassName = testClassName();
                        return RegisterClassExA(&c) == 0;
                    },
                    "already registered"},
        RefusedCall{"registerWrongSize",
                    [] {
                        WNDCLASSEXA c = {};
                        // Eight bytes short of the real structure. The class name differs from the
                        // registered one, so a duplicate cannot be the cause.
                        c.cbSize = sizeof(c) - 8;
                        c.lpfnWndProc = recordingProc;
                        c.lpszClassName = "other";
                        return RegisterClassExA(&c) == 0;
                    },
                    "cbSize"},
        RefusedCall{"showUnknownCommand", [] { return !ShowWindow(nullptr, SW_SHOW); }, "ShowWindow"},
        RefusedCall{"destroyNoWindow", [] { return !DestroyWindow(reinterpret_cast<HWND>(0x42)); },
                    "DestroyWindow"},
        RefusedCall{"messageBoxYesNo", [] { return MessageBoxA(nullptr, "t", "c", 0x4) == 0; },
                    "MessageBoxA"}),
    [](const testing::TestParamInfo<RefusedCall>& info) { return info.param.name; });

}  // namespace
