// The game's screens as the window draws them: the product popup over its station, and the
// construction slot's two shop cards.
#include <gtest/gtest.h>

#include <memory>

#include "testkit/GameSession.h"
#include "RenderFixture.h"
#include "engine/Preferences.h"
#include "engine/Screen.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Button.h"
#include "game/Floor.h"
#include "game/Player.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/template/GridObjectSupply.h"
#include "records/CurrentGame.h"
#include "screens/FloorPanels.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MainHud.h"
#include "screens/UpgradePopup.h"
#include "desktop/Gl.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/input/Input.h"
#include "engine/ui/ScrollRect.h"
#include <cstdlib>

namespace {

using desktoptest::Distance;

constexpr glm::ivec2 kPhone{540, 960};
const glm::vec3 kPanelColour{0.97f, 0.95f, 0.9f};

class ScreenShotTest : public desktoptest::RenderTest {
protected:
    ScreenShotTest() {
        engine::Screen::SetResolution(kPhone.x, kPhone.y);
        session.Launch();
        renderer().Attach(session.engine());
        session.StepSeconds(2.1);
        screens::FloorPurchaseCanvas* panel = screens::MainHud::PurchaseCanvas();
        panel->OnInitialPurchaseClicked();  // the free first floor
        session.StepSeconds(3);
    }
    ~ScreenShotTest() override { session.Quit(); }

    // Where a point of a world-space element is on the screen.
    static glm::vec2 OnScreen(const glm::vec3& world) {
        const glm::vec3 s = engine::Camera::main()->WorldToScreenPoint(world);
        return {s.x, s.y};
    }

    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    testsupport::GameSession session{*store};
};

TEST_F(ScreenShotTest, TheProductPopupIsDrawnOverItsStation) {
    idle::PlayField* field = session.tower().GetFloor(0)->Playfield();
    idle::GridObjectSupply* station = nullptr;
    for (const auto& go : field->GridObjects())
        if (auto* s = dynamic_cast<idle::GridObjectSupply*>(go.Get()); s && s->index == 0) station = s;
    ASSERT_NE(nullptr, station);
    screens::ItemLevelPopup& popup = *screens::MainHud::Instance()->itemUpgradePopup;
    CurrentGame::SetMoney(1e6);  // the buy button on, not in its greyed look
    popup.ShowPopup(nullptr, station, false);
    session.StepSeconds(0.5);
    const desktoptest::Picture p = Render(session.engine(), kPhone);
    // A strip inside the panel between its title and its stars: the panel's own colour.
    const auto corners = popup.rect->GetWorldCorners();
    const glm::vec2 topLeft(corners[1].x, corners[1].y);
    const glm::vec3 panel = p.Mean(static_cast<int>(topLeft.x) + 8, static_cast<int>(topLeft.y) - 12, static_cast<int>(topLeft.x) + 24,
                                   static_cast<int>(topLeft.y) - 6);
    EXPECT_LT(Distance(panel, kPanelColour), 0.08f);
    // The buy button is green where the model puts it (beside its centred price).
    const auto buy = popup.buyButton->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    const glm::vec3 green = p.At(glm::vec2(buy[0].x + (buy[2].x - buy[0].x) * 0.88f, (buy[0].y + buy[2].y) * 0.5f));
    EXPECT_GT(green.g, green.r + 0.2f);
}

TEST_F(ScreenShotTest, TheTwoShopCardsComeUpAfterBuyFloor) {
    screens::FloorPurchaseCanvas& panel = *screens::MainHud::PurchaseCanvas();
    ASSERT_EQ(2u, panel.CurrentOffers().size());
    CurrentGame::SetMoney(panel.CurrentValue());
    Player::Instance()->SetCameraHeight(session.tower().CurrentHeight() + 1.5f);
    session.Step(1);
    const desktoptest::Picture before = Render(session.engine(), kPhone);
    panel.OnInitialPurchaseClicked();
    session.StepSeconds(0.6);
    ASSERT_TRUE(panel.CardsShown());
    const desktoptest::Picture after = Render(session.engine(), kPhone);
    for (const auto& card : panel._floorCards) {
        // Near each card's top right corner: the card's own colour, where the street was before.
        const auto c = card->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
        const glm::vec2 at = OnScreen(c[2] + (c[0] - c[2]) * 0.05f);
        EXPECT_LT(Distance(after.At(at), kPanelColour), 0.08f);
        EXPECT_GT(Distance(before.At(at), kPanelColour), 0.08f);
    }
}

TEST_F(ScreenShotTest, TheUpgradeRowsScrollInsideThePanelAndNoneSpillsOutOfIt) {
    screens::UpgradePopup& popup = *screens::MainHud::Instance()->upgradesPopup;
    CurrentGame::SetMoney(1e9);
    popup.ShowPopup();
    session.StepSeconds(0.5);
    ASSERT_GE(popup.upgradeItems.size(), 7u);  // more than the panel holds
    auto* scroll = popup.contentTransform->parent()->GetComponent<engine::ScrollRect>();
    ASSERT_NE(nullptr, scroll);
    EXPECT_GT(scroll->MaxOffset(), 0.0f);

    const desktoptest::Picture p = Render(session.engine(), kPhone);
    if (const char* dir = std::getenv("TOWER_SHOT_DIR")) desktop::WritePng(std::string(dir) + "/upgrades.png", p.rgba, p.size, nullptr);
    // The last row lies below the panel; there only the dimmed scene shows, never a row's white.
    const auto panel = popup.insideRect->GetWorldCorners();
    const auto last = popup.upgradeItems.back()->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    ASSERT_LT(last[0].y, panel[0].y);
    const float x = (panel[0].x + panel[3].x) * 0.5f;
    const glm::vec3 below = p.At(glm::vec2(x, panel[0].y - 12));
    EXPECT_GT(Distance(below, glm::vec3(1.0f)), 0.3f);
    // The panel's bottom margin, under the viewport, keeps the panel's colour.
    EXPECT_LT(Distance(p.At(glm::vec2(x, panel[0].y + 8)), kPanelColour), 0.08f);

    // The wheel over the panel scrolls the list to its end, and the last row comes into the panel.
    engine::Input::Device().MoveMouse(glm::vec2(x, (panel[0].y + panel[1].y) * 0.5f));
    engine::Input::Device().Scroll({0, -50});
    session.Step(1);
    EXPECT_FLOAT_EQ(scroll->MaxOffset(), scroll->offset());
    const auto moved = popup.upgradeItems.back()->gameObject()->GetComponent<engine::RectTransform>()->GetWorldCorners();
    EXPECT_GT(moved[0].y, panel[0].y);
    const desktoptest::Picture end = Render(session.engine(), kPhone);
    if (const char* dir = std::getenv("TOWER_SHOT_DIR")) desktop::WritePng(std::string(dir) + "/upgrades-end.png", end.rgba, end.size, nullptr);
}

}  // namespace
