// Tests of platform/win32/message_queue.cpp.
// The message queue: SDL events become the Win32 messages a window procedure expects, the close
// request runs through WM_CLOSE, WM_DESTROY and WM_QUIT, and PeekMessageA keeps its record when
// nothing is waiting.
#include "win32_test_window.h"

#include <cstring>
#include <string>

namespace {

struct Expected {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Feeds hand-made SDL events into SDL's own queue and reads the outcome through PeekMessageA. The
// push helpers use ASSERT, which returns only from the helper, so a failed push is reported while
// the test body carries on.
class Win32MessagesTest : public Win32WindowTest {
protected:
    Uint32 windowId() const { return SDL_GetWindowID(sdlWindow); }

    // `buttons` is a mask of held buttons such as SDL_BUTTON_LMASK, while pushButton takes a
    // button's number such as SDL_BUTTON_LEFT.
    void pushMotion(int x, int y, Uint32 buttons) {
        SDL_Event event = {};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId();
        event.motion.x = x;
        event.motion.y = y;
        event.motion.state = buttons;
        // SDL_PushEvent returns 1 when the event is queued, 0 when a filter dropped it and a
        // negative value on error.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushButton(Uint8 button, bool pressed, int x, int y) {
        SDL_Event event = {};
        event.type = pressed ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId();
        event.button.button = button;
        event.button.state = pressed ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushWheel(int notches, bool flipped) {
        SDL_Event event = {};
        event.type = SDL_MOUSEWHEEL;
        event.wheel.windowID = windowId();
        event.wheel.y = notches;
        event.wheel.preciseY = static_cast<float>(notches);
        event.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        event.wheel.mouseX = 5;
        event.wheel.mouseY = 6;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushText(const char* utf8) {
        SDL_Event event = {};
        event.type = SDL_TEXTINPUT;
        event.text.windowID = windowId();
        // The event starts zeroed and the copy stops one byte short, so the text stays terminated;
        // longer text is cut.
        std::strncpy(event.text.text, utf8, sizeof(event.text.text) - 1);
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushWindowEvent(Uint8 which) {
        SDL_Event event = {};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = windowId();
        event.window.event = which;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // The messages now waiting, taken without dispatching them.
    std::vector<MSG> takeWaiting() {
        std::vector<MSG> taken;
        // PeekMessageA returns true for WM_QUIT as well, so a posted quit appears in the list
        // instead of ending the loop as it would with GetMessageA.
        MSG message = {};
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) taken.push_back(message);
        return taken;
    }

    void expectMessages(const std::vector<MSG>& taken, const std::vector<Expected>& expected) {
        // Stops before the indexing when the counts differ, but only this helper returns, so a
        // caller that indexes `taken` afterwards needs its own check.
        ASSERT_EQ(taken.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE("message " + std::to_string(i));
            EXPECT_EQ(taken[i].hwnd, window);
            EXPECT_EQ(taken[i].message, expected[i].message);
            EXPECT_EQ(taken[i].wParam, expected[i].wParam);
            EXPECT_EQ(taken[i].lParam, expected[i].lParam);
        }
    }
};

// Nine events go in and seven messages come out: the moves at x = -5 and x = 800 yield none. The
// wParam holds the buttons down after the event, so a press carries its own flag and a release
// here carries 0.
TEST_F(Win32MessagesTest, MouseEventsArePackedAsMouseMessages) {
    pushMotion(10, 20, 0);
    pushButton(SDL_BUTTON_LEFT, true, 30, 40);
    pushMotion(35, 700, SDL_BUTTON_LMASK);
    pushMotion(-5, 700, SDL_BUTTON_LMASK);   // dragged off the left edge: not this window's
    pushMotion(799, 799, SDL_BUTTON_LMASK);  // the last pixel is inside
    pushMotion(800, 10, SDL_BUTTON_LMASK);
    pushButton(SDL_BUTTON_LEFT, false, 799, 799);
    pushButton(SDL_BUTTON_RIGHT, true, 1, 2);
    pushButton(SDL_BUTTON_RIGHT, false, 1, 2);
    expectMessages(takeWaiting(), {
                                      {WM_MOUSEMOVE, 0, MAKELPARAM(10, 20)},
                                      {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40)},
                                      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(35, 700)},
                                      {WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(799, 799)},
                                      {WM_LBUTTONUP, 0, MAKELPARAM(799, 799)},
                                      {WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 2)},
                                      {WM_RBUTTONUP, 0, MAKELPARAM(1, 2)},
                                  });
}

TEST_F(Win32MessagesTest, WheelNotchesAreMultiplesOfWheelDeltaInTheHighWord) {
    int windowX = 0;
    int windowY = 0;
    SDL_GetWindowPosition(sdlWindow, &windowX, &windowY);
    // WM_MOUSEWHEEL gives the cursor in screen coordinates, unlike the other mouse messages tested
    // here, so the window's position is added to the (5, 6) that pushWheel sets.
    LPARAM cursorOnScreen = MAKELPARAM(windowX + 5, windowY + 6);
    pushWheel(1, false);
    pushWheel(2, false);
    pushWheel(-1, false);
    pushWheel(1, true);  // "natural" scrolling reports the other way round
    std::vector<MSG> taken = takeWaiting();
    expectMessages(taken, {
                              {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), cursorOnScreen},
                              {WM_MOUSEWHEEL, MAKEWPARAM(0, 240), cursorOnScreen},
                              {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), cursorOnScreen},
                              {WM_MOUSEWHEEL, MAKEWPARAM(0, -120), cursorOnScreen},
                          });
    ASSERT_EQ(taken.size(), 4u);
    // The high word holds -120 as 0xFF88, which has to read back as a signed value.
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(taken[2].wParam), -WHEEL_DELTA);
}

TEST_F(Win32MessagesTest, TextInputArrivesAsCodePage932Characters) {
    pushText("W");     // as typed, with Shift
    pushText("wa");    // one event, two characters
    pushText(u8"ア");  // a double-byte character: lead byte, then trail byte
    pushText(u8"😀");   // nothing in code page 932
    // In code page 932 ア is the bytes 0x83 0x41. The trail byte equals 'A', so only the lead byte
    // before it tells it from a letter. The emoji is four UTF-8 bytes but gives a single '?'. The
    // lParam of 1 is the repeat count.
    expectMessages(takeWaiting(), {
                                      {WM_CHAR, 'W', 1},
                                      {WM_CHAR, 'w', 1},
                                      {WM_CHAR, 'a', 1},
                                      {WM_CHAR, 0x83, 1},
                                      {WM_CHAR, 0x41, 1},
                                      {WM_CHAR, '?', 1},
                                  });
}

// Characters come straight from SDL's text input as WM_CHAR, so a message loop that also calls
// TranslateMessage, as is usual on Windows, must not get them twice.
TEST_F(Win32MessagesTest, TranslateMessageHasNothingToTranslate) {
    pushText("q");
    std::vector<MSG> taken = takeWaiting();
    ASSERT_EQ(taken.size(), 1u);
    EXPECT_FALSE(TranslateMessage(&taken[0]));
    EXPECT_TRUE(takeWaiting().empty());  // no second WM_CHAR
}

TEST_F(Win32MessagesTest, CloseRequestDestroysTheWindowAndQuits) {
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_CLOSE));
    EXPECT_TRUE(IsWindow(window));  // closing is up to the window procedure
    // WM_DESTROY reaches the window procedure inside this call, not through the queue, so both
    // records exist before the next PeekMessageA.
    DispatchMessageA(&message);
    // DefWindowProcA destroyed the window, which received WM_DESTROY and posted the quit.
    ASSERT_EQ(recordedMessages().size(), 2u);
    EXPECT_EQ(recordedMessages()[0].message, static_cast<UINT>(WM_CLOSE));
    EXPECT_EQ(recordedMessages()[1].message, static_cast<UINT>(WM_DESTROY));
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(platform::sdlWindowFromHandle(window), nullptr);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.hwnd, nullptr);
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    // The exit code given to PostQuitMessage travels in wParam; a non-zero one shows that it is
    // carried over.
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_EQ(DispatchMessageA(&message), 0);  // goes to no window
    EXPECT_EQ(recordedMessages().size(), 2u);
}

// Text is queued on both sides of the close request, so messages behind WM_CLOSE are covered as
// well as those ahead of it.
TEST_F(Win32MessagesTest, QueuedMessagesOfADestroyedWindowAreDropped) {
    pushText("w");
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    pushText("s");
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));  // pulls everything in
    EXPECT_TRUE(DestroyWindow(window));
    std::vector<MSG> left = takeWaiting();
    // The quit posted during WM_DESTROY belongs to no window, so it outlives the two characters
    // and the WM_CLOSE.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].message, static_cast<UINT>(WM_QUIT));
}

TEST_F(Win32MessagesTest, AnEmptyQueueLeavesTheRecordAsItWas) {
    MSG message = {};
    // Values that a cleared or overwritten record would lose. A loop that tests message.message
    // after an empty peek depends on them staying.
    message.message = WM_QUIT;
    message.wParam = 99;
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 99u);
}

TEST_F(Win32MessagesTest, NoRemoveLeavesTheMessageWaiting) {
    ASSERT_TRUE(PostMessageA(window, WM_USER + 1, 2, 3));
    MSG message = {};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_USER + 1));
    expectMessages(takeWaiting(), {{WM_USER + 1, 2, 3}});
}

// Two kinds of filter are tried, by window and by message range. The first call returns false even
// though the waiting message is for that very window.
TEST_F(Win32MessagesTest, AWindowFilterIsRefusedOnce) {
    ASSERT_TRUE(PostMessageA(window, WM_USER, 0, 0));
    MSG message = {};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(PeekMessageA(&message, window, 0, 0, PM_REMOVE));
    EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_MOUSEMOVE, WM_MOUSEWHEEL, PM_REMOVE));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("PeekMessageA"), std::string::npos);
    // The first newline is also the last character, so the two refused calls printed one line
    // between them. The check above has already ruled out empty output, for which both sides would
    // be equal too.
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
    expectMessages(takeWaiting(), {{WM_USER, 0, 0}});  // still waiting
}

}  // namespace
