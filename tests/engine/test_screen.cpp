/*
 * Drives the static screen state through its setters and reads back size, safe area and dpi,
 * counting the change callbacks along the way.
 */
#include <gtest/gtest.h>

#include "engine/Screen.h"

using namespace engine;

namespace {
struct ScreenTest : ::testing::Test {
    // The state is static and outlives a test, so it is reset on both sides; a leftover listener
    // would hold a reference to a dead local.
    ScreenTest() { Screen::Reset(); }
    ~ScreenTest() override { Screen::Reset(); }
};
}  // namespace

TEST_F(ScreenTest, SafeAreaFollowsTheScreenUntilSetAndIsDroppedWhenItNoLongerFits) {
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1080, 1920}));
    Screen::SetResolution(1170, 2532);
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1170, 2532}));

    // Its far edge is 102 + 2341 = 2443, within heights 2532 and 2600 but past 1920.
    const ScreenRect notch{0, 102, 1170, 2341};
    Screen::SetSafeArea(notch);
    Screen::SetResolution(1170, 2600);  // still fits: kept
    EXPECT_EQ(Screen::safeArea(), notch);
    Screen::SetResolution(1080, 1920);  // no longer fits: the whole screen again
    EXPECT_EQ(Screen::safeArea(), (ScreenRect{0, 0, 1080, 1920}));
}

TEST_F(ScreenTest, ChangesAreAnnouncedAndResetRestoresThePhone) {
    int changes = 0;
    Screen::Changed().Add([&] { ++changes; });
    // Both sizes come out as 1, and the call still counts as a change.
    Screen::SetResolution(0, -5);
    Screen::SetDpi(416);
    // A negative dpi replaces 416 with the default and is announced too.
    Screen::SetDpi(-1);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(Screen::width(), 1);
    EXPECT_EQ(Screen::height(), 1);
    EXPECT_FLOAT_EQ(Screen::dpi(), Screen::kDefaultDpi);

    Screen::Reset();
    EXPECT_EQ(Screen::width(), 1080);
    EXPECT_EQ(Screen::height(), 1920);
    Screen::SetDpi(300);
    EXPECT_EQ(changes, 3);  // Reset dropped the listener
    EXPECT_EQ((ScreenRect{0, 88.5f, 10, 20}).ToString(), "(x:0.00, y:88.50, width:10.00, height:20.00)");
}
