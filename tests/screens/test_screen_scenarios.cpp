// The screens played through the input layer: fingers on the screen, a frame at a time.
#include <cmath>
#include <limits>
#include <regex>

#include "ScreensFixture.h"
#include "economy/FloorConfig.h"
#include "engine/Engine.h"
#include "engine/ui/Text.h"
#include "idle/Actor.h"
#include "idle/ManagerActor.h"
#include "idle/template/ActorManager.h"
#include "screens/Feedback.h"
#include "screens/UpgradeIndicator.h"
#include "screens/UpgradePopup.h"

namespace screenstest {
namespace {

using screens::BulkMode;

// With a single offer, the purchase button buys the floor directly and no cards appear. The popup
// is then opened by a tap on the world and closed by a tap on its own button.
TEST_F(ScreensTest, TheFreeFirstFloorIsBoughtWithBuyFloorAndATapOnAStationOpensItsPopup) {
    screens::FloorPurchaseCanvas& panel = PurchaseCanvas();
    EXPECT_EQ("Buy Floor\nFree", panel._purchaseButtonText->text());
    EXPECT_TRUE(panel._initialPurchaseButton->IsInteractable());
    BuyFirstFloor();
    ASSERT_EQ(1, tower().FloorCount());
    EXPECT_FALSE(panel.CardsShown());  // one offer: bought at once

    idle::GridObjectSupply* station = Station(0, 0);
    ASSERT_NE(nullptr, station);
    // The camera must stand at the floor before the station's screen point is taken, because that
    // point depends on the view. The other tests keep the same order.
    LookAt(0);
    Tap(StationPoint(*station));
    EXPECT_TRUE(popup().IsShowing());
    EXPECT_EQ(station, popup().Station());
    // The popup already counts as showing in the frame of the tap. The half second lets its
    // motions run before the manager panel is checked.
    session.StepSeconds(0.5);
    EXPECT_TRUE(popup().ManagerPanelOpen()) << "no manager is hired yet";

    TapElement(popup().closeButton.Get());
    EXPECT_FALSE(popup().IsShowing());
}

// One held press goes through three cases in turn: ample money, money for two levels, and a short
// tap. The level is the running count, so each expectation builds on the purchases before it.
TEST_F(ScreensTest, HoldingBuyBuysALevelEveryQuarterSecondAndStopsWhenTheMoneyRunsOut) {
    BuyFirstFloor();
    idle::GridObjectSupply* station = Station(0, 0);
    idle::ProductContainer& line = *station->GetProductContainer();
    LookAt(0);
    Tap(StationPoint(*station));
    session.StepSeconds(0.5);

    CurrentGame::SetMoney(1e12);
    const int start = line.Level();
    // The point is taken once, after the popup has had half a second to settle, and serves all
    // three presses below.
    const glm::vec2 buy = ScreenPoint(popup().buyButton.Get());
    Press(buy);
    session.StepSeconds(1.0);  // 0.25, 0.5, 0.75 and 1.0 s after the press
    Release(buy);
    // Four also rules out a purchase at the moment of pressing, which would make it five.
    EXPECT_EQ(start + 4, line.Level()) << "the release after a hold buys nothing more";

    // Money for exactly two more levels: two bought, then the button turns off.
    // (The sum is a hair over: a wallet of a + b less a can round to just under b.)
    const double two = line.GetUpgradeCostAtLevel(line.Level()) + line.GetUpgradeCostAtLevel(line.Level() + 1);
    // The surplus is far too small to pay for a third level: on a sum of 1000 it is 1e-9.
    CurrentGame::SetMoney(two * (1 + 1e-12));
    const int before = line.Level();
    Press(buy);
    // Two seconds have room for eight purchases at one per quarter second, so stopping at two is
    // the wallet's doing and not the clock's.
    session.StepSeconds(2.0);
    Release(buy);
    EXPECT_EQ(before + 2, line.Level());
    EXPECT_FALSE(popup().buyButton->IsInteractable());

    // A short tap buys one.
    CurrentGame::SetMoney(1e12);
    // The refilled wallet turns the button on again. The expected before + 3 is the two held
    // purchases plus this one.
    Tap(buy);
    EXPECT_EQ(before + 3, line.Level());
}

// The plan from PlanBulkPurchase is the yardstick: what it promises in levels and cost has to be
// what one tap on the buy button really does.
TEST_F(ScreensTest, BulkBuyingSpendsThePriceItShowsLevelByLevel) {
    BuyFirstFloor();
    idle::GridObjectSupply* station = Station(0, 0);
    idle::ProductContainer& line = *station->GetProductContainer();
    LookAt(0);
    Tap(StationPoint(*station));
    session.StepSeconds(0.5);
    const glm::vec2 bulk = ScreenPoint(popup().bulkButton.Get());
    const glm::vec2 buy = ScreenPoint(popup().buyButton.Get());

    Tap(bulk);
    EXPECT_EQ(BulkMode::Ten, popup().Bulk());
    EXPECT_EQ("x10", popup().bulkText->text());
    // The second tap has to end on Max, because the loop below plans with that mode. Any other
    // mode would compare two different purchases, hence the ASSERT.
    Tap(bulk);
    ASSERT_EQ(BulkMode::Max, popup().Bulk());

    // The product keeps its level from one wallet to the next, so no fixed level can be expected.
    // Each round plans anew from where the last one ended.
    for (double wallet : {1e3, 4e4, 1e9}) {
        SCOPED_TRACE(wallet);
        CurrentGame::SetMoney(wallet);
        // The plan and the level are read before the tap, since buying changes both the level and
        // the price of the next one.
        const screens::BulkPlan plan = screens::PlanBulkPurchase(line, BulkMode::Max, wallet);
        const int level = line.Level();
        // A wallet that can't pay one level gives an empty plan. The button must then be off, and
        // there is no purchase left to compare.
        if (plan.levels == 0) {
            EXPECT_FALSE(popup().buyButton->IsInteractable());
            continue;
        }
        Tap(buy);
        EXPECT_EQ(level + plan.levels, line.Level());
        // The tolerance grows with the wallet, 1e-6 for 1e3 and 1 for 1e9, because paying level by
        // level rounds differently from subtracting one sum.
        EXPECT_NEAR(wallet - plan.cost, CurrentGame::money(), 1e-9 * wallet);
    }
}

// The popup is filled first for a product at its maximum and then, while still open, for one below
// it, so whatever the first filling hid has to be brought back by the second.
TEST_F(ScreensTest, AMaxedProductShowsAFullBarAndItsCoinComesBackOnAnother) {
    BuyFirstFloor();
    idle::GridObjectSupply* first = Station(0, 0);
    idle::ProductContainer& line = *first->GetProductContainer();
    while (!line.IsMaxed()) line.IncrementLevel();
    LookAt(0);
    Tap(StationPoint(*first));
    EXPECT_EQ("MAX", popup().upgradePriceText->text());
    // Milestones scale the production time by factors like 0.75: the label rounds, it never shows
    // the binary remainder ("0.0374999999999996s").
    const std::string time = popup().productionTimeText->text();
    // Accepts "3s", "0.5s" and "0.04s", and refuses a third decimal.
    EXPECT_TRUE(std::regex_match(time, std::regex(R"(\d+(\.\d{1,2})?s)"))) << time;
    // stod reads the number and stops at the "s". The tolerance is half of the last digit shown:
    // 0.0375 shown as 0.04 is off by 0.0025.
    EXPECT_NEAR(line.GetProductionTime(), std::stod(time), 0.005);
    EXPECT_FLOAT_EQ(1.0f, popup().levelFill->fillAmount());
    EXPECT_FALSE(popup().coinIcon->gameObject()->activeSelf());
    EXPECT_FALSE(popup().buyButton->IsInteractable());
    for (const auto& star : popup().Stars()) EXPECT_TRUE(star->child(0)->activeSelf());

    idle::ProductContainer& second = *tower().GetFloor(0)->Playfield()->GetContainer(1);
    second.IncrementLevel();
    // Shown without closing first, so state left over from the maxed product would still be
    // visible here.
    popup().ShowPopup(nullptr, Station(0, 1), false);
    EXPECT_TRUE(popup().coinIcon->gameObject()->activeSelf());
    EXPECT_NE("MAX", popup().upgradePriceText->text());
}

TEST_F(ScreensTest, AStationMarkerFollowsEveryLevelChange) {
    BuyFirstFloor();
    idle::GridObjectSupply* station = Station(0, 0);
    idle::ProductContainer& line = *station->GetProductContainer();
    // Money for exactly the next level: the marker shows.
    CurrentGame::SetMoney(line.GetUpgradeCost());
    ASSERT_NE(nullptr, station->CurrentIndicator());
    LookAt(0);
    Tap(StationPoint(*station));
    Tap(ScreenPoint(popup().buyButton.Get()));
    EXPECT_EQ(nullptr, station->CurrentIndicator()) << "the level went up: the wallet no longer pays the next";

    // At the maximum level no marker, however rich the player.
    while (line.Level() < line.MaxLevel() - 1) line.IncrementLevel();
    // IncrementLevel doesn't go through the wallet, so the money is set after it to have the
    // marker judged at the new level. With 1e30 the wallet stays rich after the purchase, and only
    // the maximum level can take the marker away.
    CurrentGame::SetMoney(1e30);
    ASSERT_NE(nullptr, station->CurrentIndicator());
    Tap(ScreenPoint(popup().buyButton.Get()));
    ASSERT_TRUE(line.IsMaxed());
    EXPECT_EQ(nullptr, station->CurrentIndicator());
}

TEST_F(ScreensTest, BuyingAFloorThroughACardAddsThatShopsFloor) {
    BuyFirstFloor();
    screens::FloorPurchaseCanvas& panel = PurchaseCanvas();
    // With two offers the button no longer buys by itself: it opens the cards, and the card chosen
    // does the buying.
    ASSERT_EQ(2u, panel.CurrentOffers().size());
    const double price = panel.CurrentValue();
    EXPECT_FALSE(panel._initialPurchaseButton->IsInteractable()) << "an empty wallet";
    CurrentGame::SetMoney(price);
    EXPECT_TRUE(panel._initialPurchaseButton->IsInteractable());

    // The button sits at the top of the tower, so the view has to be moved there before a finger
    // can hit it. The frame after it lets the new height take effect.
    Player::Instance()->SetCameraHeight(tower().CurrentHeight() + 1.5f);
    session.Step(1);
    TapElement(panel._initialPurchaseButton.Get());
    session.StepSeconds(0.5);
    ASSERT_TRUE(panel.CardsShown());
    // The id is copied before the tap because the purchase may replace the offers. The second card
    // is used, so that a purchase which just took the first offer would fail.
    const std::string chosen = panel.CurrentOffers()[1]->Id();
    TapElement(panel._floorCards[1]->BuildButton());
    session.StepSeconds(0.5);
    ASSERT_EQ(2, tower().FloorCount());
    EXPECT_EQ(chosen, tower().GetFloor(1)->Config()->Id());
    EXPECT_DOUBLE_EQ(0, CurrentGame::money());
}

TEST_F(ScreensTest, ATapOnTheWorldTurnsTheCardsBackIntoTheButton) {
    BuyFirstFloor();
    screens::FloorPurchaseCanvas& panel = PurchaseCanvas();
    CurrentGame::SetMoney(panel.CurrentValue());
    // Calling the handler directly opens the cards without first moving the camera to the button.
    panel.OnInitialPurchaseClicked();
    session.StepSeconds(0.5);
    ASSERT_TRUE(panel.CardsShown());
    Tap({50, 1000});  // on the street beside the tower
    session.StepSeconds(0.5);
    EXPECT_FALSE(panel.CardsShown());
    EXPECT_TRUE(panel._initialPurchaseButton->gameObject()->activeSelf());
}

// Two separate causes must give the same closed button: the tower's floor limit, then an infinite
// price with the limit out of the way.
TEST_F(ScreensTest, TheTowerAtItsMaximumOrAPriceBeyondMoneyShowsTheTopIsReached) {
    // The limit is set to one before the purchase, so the free first floor already reaches it.
    tower()._maxFloors.UpdateBaseValue(1, true);
    BuyFirstFloor();
    screens::FloorPurchaseCanvas& panel = PurchaseCanvas();
    CurrentGame::SetMoney(1e30);
    EXPECT_EQ("Maximum Floor\nReached!", panel._purchaseButtonText->text());
    EXPECT_FALSE(panel._initialPurchaseButton->IsInteractable());
    // This call goes past the disabled button: the tower itself must refuse as well, and leave its
    // floors and the wallet as they were.
    EXPECT_FALSE(tower().PurchaseFloor(panel.CurrentOffers()[0]));
    EXPECT_EQ(1, tower().FloorCount());
    EXPECT_DOUBLE_EQ(1e30, CurrentGame::money());

    // With room for 30 floors again, only the infinite price is left to close the button, as even
    // 1e30 falls short of it.
    tower()._maxFloors.UpdateBaseValue(30, true);
    hud().SetOffers(*tower().EmptyFloor(), panel.CurrentOffers(), std::numeric_limits<double>::infinity());
    EXPECT_EQ("Maximum Floor\nReached!", panel._purchaseButtonText->text());
    EXPECT_FALSE(panel._initialPurchaseButton->IsInteractable());
}

TEST_F(ScreensTest, ABoughtUpgradeRowDisappearsAndTheOthersKeepTheirOrder) {
    BuyFirstFloor();
    CurrentGame::SetMoney(1e30);
    TapElement(hud().upgradesButton.Get());
    session.StepSeconds(0.4);
    screens::UpgradePopup& list = *hud().upgradesPopup;
    ASSERT_GE(list.upgradeItems.size(), 2u);
    std::vector<std::string> ids;
    // The ids are copied before buying, since the bought row leaves the list and its object can't
    // be relied on afterwards.
    for (const auto& row : list.upgradeItems) ids.push_back(row->id);
    const std::size_t before = tower().GetFloor(0)->Playfield()->AvailableUpgrades().size();

    TapElement(list.upgradeItems[0]->upgradeButton.Get());
    session.Step(1);
    ASSERT_EQ(ids.size() - 1, list.upgradeItems.size());
    // The first row is bought, so the rest move up by one: A, B, C becomes B, C, and row i now
    // holds the old id i + 1.
    for (std::size_t i = 0; i < list.upgradeItems.size(); ++i) EXPECT_EQ(ids[i + 1], list.upgradeItems[i]->id);
    EXPECT_EQ(before - 1, tower().GetFloor(0)->Playfield()->AvailableUpgrades().size());
    // One row shown per open upgrade: the bought one's row is gone from the list.
    std::size_t shown = 0;
    // Children may stay under the content while inactive. Only the visible ones have to match the
    // list.
    for (const auto& child : list.contentTransform->gameObject()->children()) shown += child->activeSelf() ? 1 : 0;
    EXPECT_EQ(list.upgradeItems.size(), shown);

    TapElement(list.closeButton.Get());
    session.StepSeconds(0.5);
    EXPECT_TRUE(list.upgradeItems.empty());
    EXPECT_FALSE(list.gameObject()->activeSelf());
}

TEST_F(ScreensTest, TheUpgradesMarkerWaitsForTheFirstPlayerLevel) {
    BuyFirstFloor();
    screens::UpgradeIndicator& marker = *hud().upgradesIndicator;
    CurrentGame::SetMoney(1e30);
    EXPECT_FALSE(marker.Open()) << "player level 0";

    // Level 1 is offered from the second floor on, through the map button.
    CurrentGame::SetMoney(PurchaseCanvas().CurrentValue());
    ASSERT_TRUE(tower().PurchaseFloor(PurchaseCanvas().CurrentOffers()[0]));
    session.StepSeconds(3);
    TapElement(hud().mapButton.Get());
    session.StepSeconds(0.4);
    ASSERT_TRUE(hud().constructionPopup->CheckNextLevelAvailable());
    TapElement(hud().constructionPopup->upgradeButton.Get());
    EXPECT_EQ(1, session.manager().currentGameData.levelNo);

    // This is the same wallet that left the marker closed at the start. Only the player level has
    // changed, so the marker needs both the level and something affordable.
    CurrentGame::SetMoney(1e30);
    EXPECT_TRUE(marker.Open());
    CurrentGame::SetMoney(0);
    EXPECT_FALSE(marker.Open()) << "nothing affordable";
}

// The second warning starts 0.9 s after the first, and the checks fall 0.5, 1.2 and 2.2 s into it:
// full, still there, gone. Anything still running from the first would show up at one of the
// earlier two.
TEST_F(ScreensTest, ANewWarningReplacesARunningOne) {
    engine::Text& line = *hud().warningText;
    hud().ShowWarningText("first");
    session.StepSeconds(0.9);
    hud().ShowWarningText("second");
    EXPECT_EQ("second", line.text());
    session.StepSeconds(0.5);  // the first one's fade would have begun
    EXPECT_FLOAT_EQ(1.0f, line.alpha());
    EXPECT_TRUE(line.gameObject()->activeSelf());
    session.StepSeconds(0.7);  // the first one would have hidden the line by now
    EXPECT_TRUE(line.gameObject()->activeSelf());
    session.StepSeconds(1.0);
    EXPECT_FALSE(line.gameObject()->activeSelf());
}

TEST_F(ScreensTest, ATapOverTheInterfaceOnlyShowsTheWave) {
    BuyFirstFloor();
    idle::GridObjectSupply* station = Station(0, 0);
    LookAt(0);
    // The upgrades popup's backdrop covers the station.
    hud().upgradesPopup->ShowPopup();
    session.StepSeconds(0.4);
    // The player is asked directly, because the TapResult tells whether the interface took the
    // tap.
    const TapResult result = Player::Instance()->Tap(StationPoint(*station));
    EXPECT_TRUE(result.overInterface);
    EXPECT_FALSE(result.openedPopup);
    EXPECT_FALSE(popup().IsShowing());
    // A wave starts at scale zero, so a scale above zero a few frames later shows that it is
    // running.
    session.Step(3);
    EXPECT_GT(hud().clickWave->rect->transform()->localScale().x, 0.0f) << "the wave plays";
}

TEST_F(ScreensTest, ScrollLocksAndTheDragLimits) {
    Player& player = *Player::Instance();
    // Only the addresses matter: they tell the two lock holders apart.
    int a = 0, b = 0;
    player.LockScroll(&a);
    player.LockScroll(&b);
    // The result says whether the view is still locked. Once a lets go, b still holds it, so true;
    // once b lets go, nobody does, so false.
    EXPECT_TRUE(player.UnlockScroll(&a));
    EXPECT_FALSE(player.UnlockScroll(&b));
    EXPECT_FALSE(player.UnlockScroll(&b)) << "not held";
    EXPECT_FALSE(player.Locked());

    // A long drag down the screen moves the view up, but not past the top.
    BuyFirstFloor();
    // The first drag, towards larger y, runs the camera height into cameraMinY; the drag back runs
    // it into cameraMaxY. Both cover 1800 pixels, with a frame after each move so that it is
    // handled by itself.
    auto& input = engine::Input::Device();
    input.TouchDown(1, {500, 100});
    session.Step(1);
    for (float y = 100; y <= 1900; y += 100) {
        input.TouchMove(1, {500, y});
        session.Step(1);
    }
    input.TouchUp(1, {500, 1900});
    session.Step(1);
    EXPECT_FLOAT_EQ(player.cameraMinY, player.CameraHeight()) << "dragging down moves the follow point down";
    input.TouchDown(1, {500, 1900});
    session.Step(1);
    for (int i = 0; i < 60; ++i) {
        // Sixty moves of 30 pixels end at 1900 - 1800 = 100, where the finger is lifted, so the
        // release adds no jump.
        input.TouchMove(1, {500, 1900.0f - 30.0f * static_cast<float>(i + 1)});
        session.Step(1);
    }
    input.TouchUp(1, {500, 100});
    session.Step(1);
    EXPECT_FLOAT_EQ(player.cameraMaxY, player.CameraHeight());
    // Dragging changes the height alone; the follow point keeps its depth.
    EXPECT_FLOAT_EQ(Player::kFollowDepth, player._cameraFollow->position().z);
}

}  // namespace
}  // namespace screenstest

namespace screenstest {
namespace {

TEST_F(ScreensTest, NewCustomersAndManagersStandUprightOnEveryFloor) {
    BuyFirstFloor();
    CurrentGame::SetMoney(1e30);
    ASSERT_TRUE(tower().PurchaseFloor(PurchaseCanvas().CurrentOffers()[0]));
    session.StepSeconds(3);
    idle::ActorManager* actors = tower().GetFloor(1)->Playfield()->ActorManager();
    ASSERT_NE(nullptr, actors);
    // Both kinds of actor are made by direct calls, so the test needn't wait for one to turn up.
    engine::Transform* made[] = {actors->CreateCustomerActor()->transform(), actors->CreateManager()->transform()};
    for (engine::Transform* t : made) {
        // Turns the local up axis into the world. Its y is the cosine of the tilt: 1 when upright,
        // 0 when lying flat. The forward check below adds that they face along negative z.
        const glm::vec3 up = t->rotation() * glm::vec3(0, 1, 0);
        EXPECT_NEAR(1.0f, up.y, 1e-5f) << t->gameObject()->GetName();
        EXPECT_NEAR(-1.0f, t->forward().z, 1e-5f);
    }
}

}  // namespace
}  // namespace screenstest
