#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"

using namespace engine;

namespace {

class InputTest : public ::testing::Test {
protected:
    InputTest() { Screen::Reset(); }
    ~InputTest() override { Screen::Reset(); }
    void Frame() { engine.Step(1.0 / 60.0); }
    InputSystem& device() { return Input::Device(); }

    Engine engine;
};

struct ButtonFrame {
    bool held, down, up;
};

TEST_F(InputTest, MouseAndKeysReadTheSameWholeFrame) {
    // Each row: what the device does before the frame, then what the frame reads.
    struct Row {
        const char* what;
        void (*act)(InputSystem&);
        ButtonFrame mouse;
    };
    const Row rows[] = {
        {"press",
         [](InputSystem& d) {
             d.PressMouse(0);
             d.PressKey(KeyCode::Space);
         },
         {true, true, false}},
        {"hold", [](InputSystem&) {}, {true, false, false}},
        {"release",
         [](InputSystem& d) {
             d.ReleaseMouse(0);
             d.ReleaseKey(KeyCode::Space);
         },
         {false, false, true}},
        {"idle", [](InputSystem&) {}, {false, false, false}},
        {"click between frames",
         [](InputSystem& d) {
             d.PressMouse(0);
             d.ReleaseMouse(0);
             d.PressKey(KeyCode::Space);
             d.ReleaseKey(KeyCode::Space);
         },
         {false, true, true}},
        {"idle again", [](InputSystem&) {}, {false, false, false}},
    };
    for (const Row& row : rows) {
        row.act(device());
        Frame();
        EXPECT_EQ(Input::GetMouseButton(0), row.mouse.held) << row.what;
        EXPECT_EQ(Input::GetMouseButtonDown(0), row.mouse.down) << row.what;
        EXPECT_EQ(Input::GetMouseButtonUp(0), row.mouse.up) << row.what;
        EXPECT_EQ(Input::GetKey(KeyCode::Space), row.mouse.held) << row.what;
        EXPECT_EQ(Input::GetKeyDown(KeyCode::Space), row.mouse.down) << row.what;
        EXPECT_EQ(Input::GetKeyUp(KeyCode::Space), row.mouse.up) << row.what;
        EXPECT_FALSE(Input::GetMouseButton(1)) << row.what;
    }
    EXPECT_FALSE(Input::GetMouseButton(7));

    device().MoveMouse({120, 340});
    device().Scroll({0, 2});
    EXPECT_EQ(Input::mousePosition(), glm::vec3(0.0f));  // not before the frame
    Frame();
    EXPECT_EQ(Input::mousePosition(), glm::vec3(120, 340, 0));
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 2));
    Frame();
    EXPECT_EQ(Input::mouseScrollDelta(), glm::vec2(0, 0));

    device().PressKey(KeyCode::RightArrow);
    device().PressKey(KeyCode::W);
    device().PressKey(KeyCode::DownArrow);
    Frame();
    EXPECT_TRUE(Input::anyKey());
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 1.0f);
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);  // up and down cancel
    EXPECT_EQ(Input::GetAxis("Jump"), 0.0f);
    device().ReleaseAll();
    Frame();
    EXPECT_FALSE(Input::anyKey());
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.0f);
}

TEST_F(InputTest, TouchesGoThroughTheirPhases) {
    device().TouchDown(3, {100, 100});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 3);
    device().TouchMove(3, {110, 95});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(10, -5));
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Stationary);
    EXPECT_EQ(Input::GetTouch(0).deltaPosition, glm::vec2(0, 0));
    device().TouchUp(3, {112, 95});
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);
    EXPECT_EQ(Input::GetTouch(0).position, glm::vec2(112, 95));
    Frame();
    EXPECT_EQ(Input::touchCount(), 0);

    // Down and up between two frames: it began, and ends in the next frame.
    device().TouchDown(1, {5, 5});
    device().TouchUp(1, {5, 5});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Ended);

    // With multi-touch off only the first finger is reported.
    Input::SetMultiTouchEnabled(false);
    device().TouchDown(1, {5, 5});
    device().TouchDown(2, {50, 50});
    Frame();
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::GetTouch(0).fingerId, 1);
    device().TouchCancel(1);
    Frame();
    EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

class GestureTest : public InputTest {
protected:
    GestureTest() {
        Gestures::OnFingerTap().Add([this](Finger* f) {
            taps.push_back(f->screenPosition);
            tapsOverGui.push_back(f->startedOverGui);
        });
        // The bottom 200 pixels are the interface.
        Gestures::SetOverUiTest([](glm::vec2 p) { return p.y < 200; });
    }
    std::vector<glm::vec2> taps;
    std::vector<bool> tapsOverGui;
};

TEST_F(GestureTest, AShortStillPressIsATapWithItsPositionAndInterfaceFlag) {
    device().MoveMouse({300, 900});
    device().PressMouse(0);
    Frame();
    device().MoveMouse({304, 903});  // within the drag threshold (10 px at 160 DPI)
    Frame();
    device().ReleaseMouse(0);
    Frame();
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0], glm::vec2(304, 903));
    EXPECT_FALSE(tapsOverGui[0]);

    // A click inside one frame, over the interface.
    device().MoveMouse({300, 100});
    device().PressMouse(0);
    device().ReleaseMouse(0);
    Frame();
    ASSERT_EQ(taps.size(), 2u);
    EXPECT_TRUE(tapsOverGui[1]);

    // A touch tap works the same way.
    device().TouchDown(0, {700, 1500});
    Frame();
    device().TouchUp(0, {700, 1500});
    Frame();
    ASSERT_EQ(taps.size(), 3u);
    EXPECT_EQ(taps[2], glm::vec2(700, 1500));
}

TEST_F(GestureTest, DragsAndLongPressesAreNoTaps) {
    // Moving past the threshold and back is still a drag.
    device().MoveMouse({300, 900});
    device().PressMouse(0);
    Frame();
    device().MoveMouse({300, 915});
    Frame();
    device().MoveMouse({300, 900});
    Frame();
    device().ReleaseMouse(0);
    Frame();
    EXPECT_TRUE(taps.empty());

    // On a dense screen the threshold grows: 6 px is nothing at 416 DPI (26 px).
    Screen::SetDpi(416);
    device().PressMouse(0);
    Frame();
    device().MoveMouse({300, 920});
    Frame();
    device().ReleaseMouse(0);
    Frame();
    EXPECT_EQ(taps.size(), 1u);

    // Held for a second: no tap.
    device().PressMouse(0);
    for (int i = 0; i < 60; ++i) Frame();
    device().ReleaseMouse(0);
    Frame();
    EXPECT_EQ(taps.size(), 1u);
}

TEST_F(GestureTest, FiltersDeltasAndPinch) {
    FingerFilter use;  // ignores fingers that started over the interface
    device().TouchDown(0, {400, 1000});
    device().TouchDown(1, {600, 1000});
    device().TouchDown(2, {500, 100});  // on the interface
    Frame();
    ASSERT_EQ(use.GetFingers().size(), 2u);
    EXPECT_EQ(Gestures::GetScreenDelta(use.GetFingers()), glm::vec2(0, 0));

    // Both move up by different amounts: the average is taken.
    device().TouchMove(0, {400, 1030});
    device().TouchMove(1, {600, 1050});
    device().TouchMove(2, {500, 400});
    Frame();
    EXPECT_EQ(Gestures::GetScreenDelta(use.GetFingers()), glm::vec2(0, 40));
    FingerFilter all;
    all.ignoreStartedOverGui = false;
    EXPECT_EQ(all.GetFingers().size(), 3u);
    FingerFilter onlyOne;
    onlyOne.requiredFingerCount = 1;
    EXPECT_TRUE(onlyOne.GetFingers().empty());

    // Level again, then spread apart to twice the distance.
    device().TouchMove(0, {400, 1040});
    device().TouchMove(1, {600, 1040});
    Frame();
    device().TouchMove(0, {300, 1040});
    device().TouchMove(1, {700, 1040});
    Frame();
    EXPECT_NEAR(Gestures::GetPinchScale(use.GetFingers()), 2.0f, 1e-5f);
    EXPECT_EQ(Gestures::GetScreenCenter(use.GetFingers()), glm::vec2(500, 1040));
    Frame();
    EXPECT_FLOAT_EQ(Gestures::GetPinchScale(use.GetFingers()), 1.0f);

    // Lifting: reported once with `up`, then gone; two fingers that lift are no taps after moving.
    device().TouchUp(0, {300, 1040});
    device().TouchUp(1, {700, 1040});
    device().TouchUp(2, {500, 400});
    Frame();
    EXPECT_TRUE(use.GetFingers().empty());
    EXPECT_EQ(Gestures::Layer().Fingers().size(), 3u);
    Frame();
    EXPECT_TRUE(Gestures::Layer().Fingers().empty());
    EXPECT_TRUE(taps.empty());

    // The mouse wheel pinches one step at a time.
    device().Scroll({0, -1});
    Frame();
    EXPECT_FLOAT_EQ(Gestures::GetPinchScale({}, 0.1f), 1.0f / 1.1f);
    EXPECT_FLOAT_EQ(Gestures::GetPinchScale({}), 1.0f);
}

TEST_F(GestureTest, AFingerThatStartedOverTheInterfaceStaysFlaggedWhenItLeavesIt) {
    FingerFilter use;
    device().MoveMouse({500, 150});
    device().PressMouse(0);
    Frame();
    device().MoveMouse({500, 600});
    Frame();
    const auto& fingers = Gestures::Layer().Fingers();
    ASSERT_EQ(fingers.size(), 1u);
    EXPECT_EQ(fingers[0]->index, Finger::kMouseIndex);
    EXPECT_TRUE(fingers[0]->startedOverGui);
    EXPECT_FALSE(fingers[0]->isOverGui);
    EXPECT_TRUE(use.GetFingers().empty());  // a drag that began on a button does not scroll
}

}  // namespace
