#pragma once
// The real game with its screens, driven as a player drives it: fingers on the screen through the
// engine's input, a frame at a time.
#include <gtest/gtest.h>

#include <memory>

#include "testkit/GameSession.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/input/Input.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/Player.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/template/GridObjectSupply.h"
#include "screens/FloorPanels.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MainHud.h"

namespace screenstest {

class ScreensTest : public ::testing::Test {
protected:
    ScreensTest() {
        engine::Screen::Reset();
        session.Launch();
        // The HUD follows the wallet from two seconds after its start.
        session.StepSeconds(2.1);
    }
    ~ScreensTest() override {
        session.Quit();
        engine::Screen::Reset();
    }

    screens::MainHud& hud() { return *screens::MainHud::Instance(); }
    screens::ItemLevelPopup& popup() { return *hud().itemUpgradePopup; }
    Tower& tower() { return session.tower(); }

    // A finger down and up again at `at` (screen pixels), a frame apart.
    void Tap(glm::vec2 at) {
        engine::Input::Device().TouchDown(0, at);
        session.Step(1);
        engine::Input::Device().TouchUp(0, at);
        session.Step(1);
    }
    void Press(glm::vec2 at) {
        engine::Input::Device().TouchDown(0, at);
        session.Step(1);
    }
    void Release(glm::vec2 at) {
        engine::Input::Device().TouchUp(0, at);
        session.Step(1);
    }

    // Where an element is on the screen: overlay canvases lie in screen pixels; world-space ones
    // are seen through the main camera.
    static glm::vec2 ScreenPoint(const engine::Component* element) {
        const auto* rt = element->gameObject()->GetComponent<engine::RectTransform>();
        const auto corners = rt->GetWorldCorners();
        const glm::vec3 middle = (corners[0] + corners[2]) * 0.5f;
        const engine::Canvas* canvas = element->gameObject()->GetComponentInParent<engine::Canvas>();
        auto* root = canvas ? const_cast<engine::Canvas*>(canvas)->rootCanvas() : nullptr;
        if (root && root->renderMode() == engine::RenderMode::WorldSpace) {
            const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(middle);
            return {s.x, s.y};
        }
        return {middle.x, middle.y};
    }
    void TapElement(const engine::Component* element) { Tap(ScreenPoint(element)); }

    static glm::vec2 StationPoint(const idle::GridObjectSupply& station) {
        const auto* box = station.gameObject()->GetComponent<engine::BoxCollider>();
        const glm::vec3 at = station.transform()->TransformPoint(box ? box->center() : glm::vec3(0.0f));
        const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(at);
        return {s.x, s.y};
    }

    // The construction slot's panel, its first floor bought by tapping "Buy Floor".
    screens::FloorPurchaseCanvas& PurchaseCanvas() { return *screens::MainHud::PurchaseCanvas(); }
    void BuyFirstFloor() {
        TapElement(PurchaseCanvas()._initialPurchaseButton.Get());
        session.StepSeconds(3);  // the toggle, the purchase and the unlock animation
    }
    idle::GridObjectSupply* Station(int floor, int index) {
        idle::PlayField* field = tower().GetFloor(floor)->Playfield();
        for (const auto& go : field->GridObjects())
            if (auto* s = dynamic_cast<idle::GridObjectSupply*>(go.Get()); s && s->index == index) return s;
        return nullptr;
    }
    // The camera on the floor (the player scrolls there), one frame to get there.
    void LookAt(int floor) {
        Player::Instance()->SetCameraHeight(tower().GetFloor(floor)->transform()->position().y + 2.0f);
        session.Step(1);
    }

    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    testsupport::GameSession session{*store};
};

}  // namespace screenstest
