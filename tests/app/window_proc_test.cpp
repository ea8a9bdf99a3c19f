// Tests of app/window_proc.cpp: the input each message records, as a frame reads it, and the quit.
#include "app/window_proc.h"

#include "app/view_state.h"

#include <gtest/gtest.h>

// Comparison and printing for the expectations; InputState lives in the global namespace.
bool operator==(const InputState& a, const InputState& b) {
    // A field left out of this comparison could change without failing a table case.
    return a.lastMouseX == b.lastMouseX && a.dragTotalX == b.dragTotalX && a.wheelNotches == b.wheelNotches &&
           a.keyW == b.keyW && a.keyS == b.keyS && a.keyA == b.keyA && a.keyD == b.keyD && a.keyQ == b.keyQ;
}

void PrintTo(const InputState& s, std::ostream* os) {
    *os << "{lastMouseX " << s.lastMouseX << ", dragTotalX " << s.dragTotalX << ", wheelNotches "
        << s.wheelNotches << ", keys wsadq " << s.keyW << s.keyS << s.keyA << s.keyD << s.keyQ << "}";
}

namespace {

// The wParam of a wheel message with the given delta and no keys held.
WPARAM wheel(int delta) { return MAKEWPARAM(0, delta); }

// An input record with a drag in progress and a little of everything else, so that a case
// shows both what changes and what must stay.
InputState before() {
    InputState s = {};
    // Drag cases measure from here: a move to x = 150 adds 50 to the total of 5 and gives 55.
    s.lastMouseX = 100;
    s.dragTotalX = 5;
    // Starting above zero shows that notches are added to the count rather than replacing it.
    s.wheelNotches = 3;
    return s;
}

// Works on its own copy of s, so one row can build its start and its expected record from separate
// before() calls.
InputState with(InputState s, int InputState::*field, int value) {
    s.*field = value;
    return s;
}

struct MessageCase {
    // Becomes part of the generated test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    InputState start;
    InputState expected;
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

class WindowProcTest : public testing::TestWithParam<MessageCase> {};

TEST_P(WindowProcTest, RecordsTheInputOfTheMessage) {
    const MessageCase& c = GetParam();
    inputState = c.start;
    // Ignored messages such as WM_KEYDOWN and WM_SIZE must return 0 too.
    EXPECT_EQ(windowProc(nullptr, c.message, c.wParam, c.lParam), 0);
    EXPECT_EQ(inputState, c.expected);
}

// The expected total is 5 + (x - 100) for a move, so x = 30 gives -65. A press changes only
// lastMouseX and keeps the 5.
InputState dragged(int dragTotalX, int lastMouseX) {
    InputState s = before();
    s.dragTotalX = dragTotalX;
    s.lastMouseX = lastMouseX;
    return s;
}

INSTANTIATE_TEST_SUITE_P(
    MessageTable, WindowProcTest,
    testing::Values(
        MessageCase{"w", WM_CHAR, 'w', 1, before(), with(before(), &InputState::keyW, 1)},
        MessageCase{"s", WM_CHAR, 's', 1, before(), with(before(), &InputState::keyS, 1)},
        MessageCase{"a", WM_CHAR, 'a', 1, before(), with(before(), &InputState::keyA, 1)},
        MessageCase{"d", WM_CHAR, 'd', 1, before(), with(before(), &InputState::keyD, 1)},
        MessageCase{"q", WM_CHAR, 'q', 1, before(), with(before(), &InputState::keyQ, 1)},
        // A second press between two frames is not counted.
        MessageCase{"wAgain", WM_CHAR, 'w', 1, with(before(), &InputState::keyW, 1),
                    with(before(), &InputState::keyW, 1)},
        MessageCase{"upperW", WM_CHAR, 'W', 1, before(), before()},
        MessageCase{"upperQ", WM_CHAR, 'Q', 1, before(), before()},
        MessageCase{"otherCharacter", WM_CHAR, 'x', 1, before(), before()},
        // A key message is not a character: only WM_CHAR counts.
        MessageCase{"keyDownW", WM_KEYDOWN, 'W', 1, before(), before()},
        MessageCase{"dragRight", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(150, 40), before(), dragged(55, 150)},
        MessageCase{"dragLeft", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 40), before(), dragged(-65, 30)},
        MessageCase{"dragWithShift", WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, MAKELPARAM(101, 0), before(),
                    dragged(6, 101)},
        // x is the low word read unsigned: 0xFFFF is 65535, not -1; the high word is y.
        MessageCase{"dragUnsignedX", WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(0xFFFF, 0x7FFF), before(),
                    dragged(65440, 65535)},
        MessageCase{"moveWithoutButton", WM_MOUSEMOVE, 0, MAKELPARAM(150, 40), before(), before()},
        MessageCase{"moveWithRightButton", WM_MOUSEMOVE, MK_RBUTTON, MAKELPARAM(150, 40), before(), before()},
        MessageCase{"press", WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(321, 9), before(), dragged(5, 321)},
        MessageCase{"release", WM_LBUTTONUP, 0, MAKELPARAM(321, 9), before(), before()},
        MessageCase{"wheelOneNotch", WM_MOUSEWHEEL, wheel(120), 0, before(),
                    with(before(), &InputState::wheelNotches, 4)},
        MessageCase{"wheelTwoNotches", WM_MOUSEWHEEL, wheel(240), 0, before(),
                    with(before(), &InputState::wheelNotches, 5)},
        MessageCase{"wheelBackTruncated", WM_MOUSEWHEEL, wheel(-130), 0, before(),
                    with(before(), &InputState::wheelNotches, 2)},
        MessageCase{"wheelBelowANotch", WM_MOUSEWHEEL, wheel(119), 0, before(), before()},
        MessageCase{"wheelBackBelowANotch", WM_MOUSEWHEEL, wheel(-119), 0, before(), before()},
        MessageCase{"wheelWithButtonHeld", WM_MOUSEWHEEL, MAKEWPARAM(MK_LBUTTON, -240), 0, before(),
                    with(before(), &InputState::wheelNotches, 1)},
        MessageCase{"size", WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(1024, 768), before(), before()}),
    [](const testing::TestParamInfo<MessageCase>& info) { return info.param.name; });

TEST(WindowProcDestroyTest, PostsTheQuitMessageWithCodeZero) {
    MSG message = {};
    // Empties the thread's queue first, so that the message read below can only come from
    // WM_DESTROY.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    }
    EXPECT_EQ(windowProc(nullptr, WM_DESTROY, 0, 0), 0);
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(message.message, static_cast<UINT>(WM_QUIT));
    EXPECT_EQ(message.wParam, 0u);
    // Taking WM_QUIT out with PM_REMOVE leaves nothing behind, which shows it was posted once.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

// Input between two frames through the window procedure, as the main loop delivers it.
TEST(WindowProcFrameTest, PressesBetweenTwoFramesMergeAndOppositesCancel) {
    ViewState view(ModelBounds{{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}});
    inputState = {};
    windowProc(nullptr, WM_CHAR, 'w', 1);
    windowProc(nullptr, WM_CHAR, 'w', 1);
    windowProc(nullptr, WM_CHAR, 'w', 1);
    windowProc(nullptr, WM_CHAR, 'a', 1);
    windowProc(nullptr, WM_CHAR, 'd', 1);
    // Also clears the key flags, so the next frame counts only the presses that follow.
    view.advance(inputState);
    EXPECT_EQ(view.specPowerTarget, 4.0f);  // three presses, one step
    EXPECT_EQ(view.specEffTarget, 0.5f);    // a and d cancel
    windowProc(nullptr, WM_CHAR, 'w', 1);
    windowProc(nullptr, WM_CHAR, 's', 1);
    view.advance(inputState);
    EXPECT_EQ(view.specPowerTarget, 4.0f);
}

TEST(WindowProcFrameTest, DragWithoutAPressCountsFromTheLastX) {
    inputState = {};
    // lastMouseX is 0 after the reset, so the full 40 counts as drag.
    windowProc(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(40, 0));  // button went down elsewhere
    EXPECT_EQ(inputState.dragTotalX, 40);
    // Moves the reference to 200 without adding the jump of 160 to the total.
    windowProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(200, 0));
    windowProc(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 0));
    // lastMouseX stays at 190 here, so the next move to 195 adds 5 and not -305.
    windowProc(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(500, 0));  // released: not counted
    windowProc(nullptr, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(195, 0));
    EXPECT_EQ(inputState.dragTotalX, 40 - 10 + 5);
    EXPECT_EQ(inputState.lastMouseX, 195);
}

}  // namespace
