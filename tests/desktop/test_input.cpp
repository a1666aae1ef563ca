// The window's events reach the engine as a phone's touches would: through the same mapper the
// window uses, a click is a tap, a drag moves the finger without tapping, a long press is no tap.
#include <gtest/gtest.h>

#include <SDL.h>

#include <vector>

#include "testkit/GameSession.h"
#include "desktop/InputMapper.h"
#include "engine/Preferences.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "game/PlayerActions.h"
#include "game/Tower.h"
#include "records/CurrentGame.h"
#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"

namespace {

SDL_Event Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

SDL_Event Key(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    return e;
}

class InputMappingTest : public ::testing::Test {
protected:
    InputMappingTest() : mapper(engine::Input::Device()) {
        // A hi-DPI window of 200 x 300 points.
        desktop::FitScreen({400, 600}, {200, 300}, mapper);
        engine::Gestures::OnFingerTap().Add([this](engine::Finger* f) { taps.push_back(f->screenPosition); });
    }
    ~InputMappingTest() override { engine::Screen::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }

    engine::Engine engine;
    desktop::InputMapper mapper;
    std::vector<glm::vec2> taps;
};

TEST_F(InputMappingTest, TheMouseIsOneFingerUnderTheTapRules) {
    struct Case {
        const char* name;
        int holdFrames;  // between press and release
        int moveTo;      // points moved down while held (0: still)
        bool tap;
    };
    const Case cases[] = {
        {"click", 6, 0, true},
        {"small wobble", 6, 2, true},
        {"drag", 12, 60, false},
        {"long press", 45, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        taps.clear();
        mapper.Handle(Mouse(SDL_MOUSEMOTION, 50, 100));
        mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 50, 100));
        Frames(1);
        float moved = 0;
        for (int i = 0; i < c.holdFrames; ++i) {
            if (c.moveTo) mapper.Handle(Mouse(SDL_MOUSEMOTION, 50, 100 + c.moveTo * (i + 1) / c.holdFrames));
            Frames(1);
            const auto& fingers = engine::Gestures::Layer().Fingers();
            if (!fingers.empty()) moved += fingers.front()->ScreenDelta().y;
        }
        mapper.Handle(Mouse(SDL_MOUSEBUTTONUP, 50, 100 + c.moveTo));
        Frames(2);
        ASSERT_EQ(taps.size(), c.tap ? 1u : 0u);
        // Points to pixels (twice as many), y counted from the bottom of the 600-pixel screen.
        if (c.tap) {
            EXPECT_EQ(taps.front(), glm::vec2(100, 600 - 200 - 2 * c.moveTo));
        }
        // Moving down the window is moving down the screen: the finger's delta is negative.
        EXPECT_FLOAT_EQ(moved, -2.0f * static_cast<float>(c.moveTo));
    }
}

TEST_F(InputMappingTest, WheelAndKeysReachTheEnginesState) {
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.preciseY = 1.5f;
    wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    mapper.Handle(wheel);
    mapper.Handle(Key(SDL_KEYDOWN, SDLK_SPACE));
    Frames(1);
    EXPECT_EQ(engine::Input::mouseScrollDelta(), glm::vec2(0, 1.5f));
    EXPECT_TRUE(engine::Input::GetKeyDown(engine::KeyCode::Space));
    mapper.Handle(Key(SDL_KEYUP, SDLK_SPACE));
    Frames(1);
    EXPECT_EQ(engine::Input::mouseScrollDelta(), glm::vec2(0));
    EXPECT_TRUE(engine::Input::GetKeyUp(engine::KeyCode::Space));
    EXPECT_EQ(desktop::MapKey(SDLK_RIGHT), engine::KeyCode::RightArrow);
    EXPECT_EQ(desktop::MapKey(SDLK_F13), engine::KeyCode::None);
}

TEST_F(InputMappingTest, WindowEventsBecomeLifeCycleChangesAndLosingFocusLetsGo) {
    mapper.Handle(Mouse(SDL_MOUSEBUTTONDOWN, 10, 10));
    Frames(1);
    ASSERT_TRUE(engine::Input::GetMouseButton(0));
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    EXPECT_EQ(mapper.Handle(e), desktop::WindowChange::FocusLost);
    Frames(1);
    EXPECT_FALSE(engine::Input::GetMouseButton(0));
    EXPECT_TRUE(taps.empty()) << "a finger let go by the system is no tap";

    const std::pair<Uint8, desktop::WindowChange> table[] = {
        {SDL_WINDOWEVENT_MINIMIZED, desktop::WindowChange::Minimized},
        {SDL_WINDOWEVENT_RESTORED, desktop::WindowChange::Restored},
        {SDL_WINDOWEVENT_FOCUS_GAINED, desktop::WindowChange::FocusGained},
        {SDL_WINDOWEVENT_SIZE_CHANGED, desktop::WindowChange::Resized},
        {SDL_WINDOWEVENT_CLOSE, desktop::WindowChange::Quit},
    };
    for (const auto& [event, change] : table) {
        e.window.event = event;
        EXPECT_EQ(mapper.Handle(e), change) << static_cast<int>(event);
    }
}

}  // namespace

namespace {

// The wheel scrolls the tower through the same mapper the window feeds, as a drag would.
TEST(WheelScrollTest, ANotchUpLooksUpTheTowerAndDownComesBack) {
    auto store = engine::PreferencesStore::Open(":memory:");
    testsupport::GameSession session(*store);
    session.Launch();
    engine::Screen::SetResolution(180, 320);
    Tower& tower = session.tower();
    // A few floors, so that there is room to look up, each left to settle with the construction
    // slot back on top.
    for (int i = 0; i < 4; ++i) {
        CurrentGame::SetMoney(1e12);
        PlayerActions::BuyNextFloor(tower, 0);
        session.StepSeconds(4);
    }
    desktop::InputMapper mapper(engine::Input::Device());
    desktop::FitScreen({180, 320}, {180, 320}, mapper);
    const auto cameraY = [] { return engine::Camera::main()->transform()->position().y; };
    // Point at the middle of the tower, away from the HUD.
    mapper.Handle(Mouse(SDL_MOUSEMOTION, 90, 160));
    session.StepSeconds(2);
    const float start = cameraY();
    const auto notch = [&](float y) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.preciseY = y;
        wheel.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        mapper.Handle(wheel);
        session.StepSeconds(1);
    };
    notch(1);
    const float up = cameraY();
    EXPECT_GT(up, start + 0.5f);
    notch(-1);
    EXPECT_LT(cameraY(), up - 0.5f);
    engine::Screen::Reset();
}

}  // namespace
