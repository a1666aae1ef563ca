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

}  // namespace
