// The tower framed around the HUD on phones of several shapes: the construction slot's Buy Floor
// button and its price clear of the wallet bar at the top of the scroll range, the street line
// above the bottom buttons at its foot, and texts that must stay on one line fitting their boxes
// in the font the window draws with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "RenderFixture.h"
#include "desktop/Play.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Preferences.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/Floor.h"
#include "game/Lazy.h"
#include "game/Player.h"
#include "game/Tower.h"
#include "records/CurrentGame.h"
#include "idle/PlayField.h"
#include "idle/template/GridObjectSupply.h"
#include "screens/FloorPanels.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MainHud.h"
#include "testkit/GameSession.h"

namespace {

// Screen rows (pixels from the bottom) an element covers.
struct Rows {
    float low = 0;
    float high = 0;
};

// An overlay element: its corners are screen pixels.
Rows OverlayRows(const engine::Component& c) {
    const auto corners = c.gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    return {std::min(corners[0].y, corners[1].y), std::max(corners[0].y, corners[1].y)};
}

// A world-space element, through the camera.
Rows WorldRows(const engine::Component& c) {
    const auto corners = c.gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const engine::Camera* camera = engine::Camera::main();
    const float a = camera->WorldToScreenPoint(corners[0]).y;
    const float b = camera->WorldToScreenPoint(corners[1]).y;
    return {std::min(a, b), std::max(a, b)};
}

class LayoutTest : public desktoptest::RenderTest {
protected:
    // A new player's game on a phone of `size`, its free first floor bought.
    void Launch(glm::ivec2 size) {
        sessionOwner.reset();
        store = engine::PreferencesStore::Open(":memory:");
        sessionOwner = std::make_unique<testsupport::GameSession>(*store);
        engine::Screen::SetResolution(size.x, size.y);
        game().Launch();
        renderer().Attach(game().engine());
        game().StepSeconds(2.1);
        screens::MainHud::PurchaseCanvas()->OnInitialPurchaseClicked();  // the free first floor
        game().StepSeconds(4);  // the construction slot back on top
    }
    void AddFloors(int count) {
        const std::string id = game().tower().GetFloor(0)->Config()->Id();
        for (int i = 0; i < count; ++i) game().tower().AddNewFloor(id);
        game().Step(2);
    }
    // The view brought to `height` at once, with a frame for what follows the camera.
    void Look(float height) {
        Player::Instance()->SetCameraHeight(height);
        Player::Instance()->SnapCamera();
        game().Step(2);
    }

    testsupport::GameSession& game() { return *sessionOwner; }

    std::unique_ptr<engine::PreferencesStore> store;
    std::unique_ptr<testsupport::GameSession> sessionOwner;
};

// 9:16 at two sizes, a tall 9:19.5 phone and a squat 3:4 tablet.
constexpr std::array<glm::ivec2, 4> kShapes{{{360, 640}, {540, 960}, {360, 780}, {600, 800}}};

TEST_F(LayoutTest, TheScrollRangeKeepsTheTowerBetweenTheWalletAndTheButtons) {
    for (const glm::ivec2 shape : kShapes) {
        for (const int floors : {2, 12}) {
            SCOPED_TRACE(std::to_string(shape.x) + "x" + std::to_string(shape.y) + ", " + std::to_string(floors) + " floors");
            Launch(shape);
            AddFloors(floors - 1);
            ASSERT_EQ(floors, game().tower().FloorCount());
            ASSERT_FLOAT_EQ(game().tower().CurrentHeight(), game().tower().EmptyFloor()->transform()->position().y);
            Player& player = *Player::Instance();
            screens::MainHud& hud = *screens::MainHud::Instance();
            screens::FloorPurchaseCanvas& panel = *screens::MainHud::PurchaseCanvas();
            // The wallet bar is the money text's backing.
            const Rows wallet = OverlayRows(*hud.moneyText->transform()->parent()->gameObject()->GetComponent<engine::Image>());
            const Rows buttons = OverlayRows(*hud.mapButton);

            // At the top: the Buy Floor button, and the shop cards that replace it, below the wallet.
            Look(player.UpperLimit());
            const Rows buy = WorldRows(*panel._initialPurchaseButton);
            EXPECT_LT(buy.high, wallet.low);
            EXPECT_GT(buy.low, buttons.high);
            CurrentGame::SetMoney(panel.CurrentValue());
            panel.OnInitialPurchaseClicked();
            game().StepSeconds(0.6);
            ASSERT_TRUE(panel.CardsShown());
            for (const auto& card : panel._floorCards) EXPECT_LT(WorldRows(*card).high, wallet.low);
            // The price line of the cards too, and above the top floor's label.
            const Rows price = WorldRows(*panel._bottomPriceText);
            EXPECT_LT(price.high, wallet.low);
            const Floor* below = game().tower().GetFloor(floors - 1);
            for (const auto* label : below->gameObject()->GetComponentsInChildren<screens::FloorUI>())
                EXPECT_GT(std::min(price.low, WorldRows(*panel._floorCards[0]).low), WorldRows(*label).high);
            // ... and the top floor in full view under it.
            const Floor* top = game().tower().GetFloor(floors - 1);
            const float topFloorBase = engine::Camera::main()->WorldToScreenPoint(top->transform()->position()).y;
            EXPECT_GT(topFloorBase, buttons.high);

            // At the foot: the street line just above the buttons, and the view no lower.
            Look(player.cameraMinY);
            const float street = engine::Camera::main()->WorldToScreenPoint({4.5f, 0.0f, 0.0f}).y;
            EXPECT_GT(street, buttons.high);
            EXPECT_LT(street, buttons.high + 0.1f * static_cast<float>(shape.y)) << "the street does not fill the view";
            game().Quit();
        }
    }
}

TEST_F(LayoutTest, ASavedTowerOpensOnItsTop) {
    Launch({360, 640});
    AddFloors(9);
    game().Quit();
    game().Launch();
    ASSERT_EQ(10, game().tower().FloorCount());
    EXPECT_FLOAT_EQ(Player::Instance()->UpperLimit(), Player::Instance()->CameraHeight());
}

TEST_F(LayoutTest, MilestoneBonusesFitTheirFloaterOnOneLine) {
    Launch({360, 640});
    screens::ItemLevelPopup& popup = *screens::MainHud::Instance()->itemUpgradePopup;
    ASSERT_FALSE(popup.floaters.empty());
    int texts = 0;
    for (const auto& milestone : Lazy::progressionConfig().DefaultProductMilestones().Milestones())
        for (const std::string& text : screens::MilestoneTexts(milestone))
            for (const auto& floater : popup.floaters) {
                engine::Text& label = *floater->bonusText;
                label.SetText(text);
                ++texts;
                EXPECT_LE(label.preferredWidth(), label.rectTransform()->rect().width) << text;
                EXPECT_LE(label.preferredHeight(), label.fontSize() * 1.5f) << text << " is on one line";
            }
    EXPECT_GT(texts, 0);
}

TEST_F(LayoutTest, AScreenshotShowsTheViewWithinTheScrollRange) {
    Launch({180, 320});
    AddFloors(3);
    Player& player = *Player::Instance();
    // The autoplayer's hands bring the view to what they tap, the ground floor's desk here.
    Look(0.5f);
    desktop::HoldViewInScrollRange();
    game().Step(1);
    EXPECT_FLOAT_EQ(player.cameraMinY, player.CameraHeight());
    EXPECT_FLOAT_EQ(player.cameraMinY, engine::Camera::main()->transform()->position().y);
    // Above the top it comes down to the top; within the range it stays.
    Look(100.0f);
    desktop::HoldViewInScrollRange();
    EXPECT_FLOAT_EQ(player.UpperLimit(), player.CameraHeight());
    const float between = (player.cameraMinY + player.UpperLimit()) * 0.5f;
    Look(between);
    desktop::HoldViewInScrollRange();
    EXPECT_FLOAT_EQ(between, player.CameraHeight());
}

TEST_F(LayoutTest, TheProductPopupPointsAtItsStationFromJustBelow) {
    constexpr glm::ivec2 kPhone{540, 960};
    Launch(kPhone);
    idle::GridObjectSupply* station = nullptr;
    for (const auto& go : game().tower().GetFloor(0)->Playfield()->GridObjects())
        if (auto* s = dynamic_cast<idle::GridObjectSupply*>(go.Get()); s && s->index == 0) station = s;
    ASSERT_NE(nullptr, station);
    // The station low on the screen: the popup stands over it, not held down by the wallet bar.
    Look(station->transform()->position().y + 4.0f);
    screens::ItemLevelPopup& popup = *screens::MainHud::Instance()->itemUpgradePopup;
    popup.ShowPopup(nullptr, station, false);
    game().StepSeconds(0.6);
    // The manager panel, out on a floor without one, covers the pointer.
    popup.ToggleHireManagerPanel(false);
    game().StepSeconds(0.6);
    const Rows panel = OverlayRows(*popup.rect);
    const Rows arrow = OverlayRows(*popup.panelArrowTransform);
    EXPECT_NEAR(panel.low, arrow.high, 0.05f * (arrow.high - arrow.low) + 12.0f) << "right under the popup";
    EXPECT_GT(arrow.low, engine::Camera::main()->WorldToScreenPoint(station->transform()->position()).y) << "above the station";
    // Drawn as a pointer: the panel's colour in the middle of its top edge, not in its corners.
    const desktoptest::Picture p = Render(game().engine(), kPhone);
    const auto c = popup.panelArrowTransform->GetWorldCorners();
    const glm::vec3 kPanel{0.97f, 0.95f, 0.9f};
    EXPECT_LT(desktoptest::Distance(p.At(glm::vec2((c[1] + c[2]) * 0.5f) + glm::vec2(0, -3)), kPanel), 0.08f);
    EXPECT_GT(desktoptest::Distance(p.At(glm::vec2(c[0]) + glm::vec2(2, 2)), kPanel), 0.08f);
    EXPECT_GT(desktoptest::Distance(p.At(glm::vec2(c[3]) + glm::vec2(-2, 2)), kPanel), 0.08f);
}

}  // namespace
