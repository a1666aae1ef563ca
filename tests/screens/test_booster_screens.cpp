// The boosters popup, the HUD's income boost button and the reward button on the running game:
// rows with prices, refusals with their warning, countdowns, and buttons that follow the ads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/GameSession.h"
#include "engine/Clock.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/BoosterService.h"
#include "records/CurrentGame.h"
#include "game/PlayerActions.h"
#include "screens/BoosterButtons.h"
#include "screens/BoosterPopup.h"
#include "screens/MainHud.h"
#include "screens/UpgradePopup.h"
#include "sim/Autoplayer.h"
#include "sim/ScreenHands.h"
#include "sdk/DummyManagers.h"
#include "sdk/KavoCore.h"

namespace {

using engine::DateTime;
using testsupport::GameSession;

// Runs the boosters popup, the income boost button and the reward button inside a launched game
// whose clock the fixture moves by hand. A test launches the session, sets money or the player
// level, and steps frames so that rows and countdowns catch up. Presses go through the buttons or
// through ScreenHands, and the outcome is read both from the widgets and from the BoosterService
// behind them. Remote config and ads are swapped through KavoCore, which is shared state and is
// reset at the end of the tests that touch it.
class BoosterScreens : public ::testing::Test {
protected:
    // The source reads `now` through the captured fixture, so each later change of the member is
    // what the game sees. It is installed before a test body can call Launch.
    BoosterScreens() {
        engine::Clock::SetSource([this] { return now; });
    }
    // The session quits while the clock still answers. The source is cleared afterwards because it
    // captures this fixture and would otherwise point at a destroyed object.
    ~BoosterScreens() override {
        session.Quit();
        engine::Clock::SetSource({});
    }
    // Turns seconds into whole frames at 60 a second, rounding to the nearest: 1.1 gives 66 frames
    // and 59.5 gives 3570. The clock moves before the frame is stepped, so a frame sees its own
    // time and countdowns stay level with the frames.
    void StepSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) {
            now = now.AddSeconds(1.0 / 60.0);
            session.Step(1);
        }
    }
    // Usable only once the hook is set, since the result of the cast is dereferenced unchecked;
    // the first test asserts the hook before its first call.
    BoosterPopup& Popup() { return *dynamic_cast<BoosterPopup*>(session.manager().hooks.boostersPopup); }
    // Searches the current list on every call and throws for an unknown id, which ends the test.
    // Fetch a row again after the list is rebuilt or the popup hidden, rather than keeping the
    // reference.
    BoosterItem& Row(const std::string& id) {
        for (const auto& ref : Popup().Items())
            if (ref && ref->id == id) return *ref.Get();
        throw std::out_of_range(id);
    }
    static std::string Text(const engine::Ref<engine::Text>& t) { return t->text(); }

    DateTime now = DateTime::FromYMDHMS(2026, 3, 1, 12, 0, 0, engine::DateTimeKind::Utc);
    // Declared before the session, which is built on it. Members are destroyed in reverse order,
    // so the store outlives the session.
    std::unique_ptr<engine::PreferencesStore> store = engine::PreferencesStore::Open(":memory:");
    GameSession session{*store};
};

TEST_F(BoosterScreens, ThePopupListsTheOffersAndCountsABoughtBoosterDown) {
    session.Launch();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    StepSeconds(1);
    ASSERT_NE(session.manager().hooks.boostersPopup, nullptr);
    Popup().ShowPopup();
    ASSERT_TRUE(Popup().IsShown());
    const BoosterService& service = *session.manager().boosters;
    ASSERT_EQ(Popup().Items().size(), service.Offers().size());
    // The rows must follow the order of the offers, not just contain them. The size check above
    // keeps the index in range.
    for (std::size_t i = 0; i < service.Offers().size(); ++i) EXPECT_EQ(Popup().Items()[i]->id, service.Offers()[i].Id());

    EXPECT_EQ(Text(Row("income_x3_video").upgradePrice), "FREE");
    BoosterItem& doubled = Row("income_x2");
    const double price = service.PriceOf(*service.FindOffer("income_x2"));
    // One below the price is refused; the exact price is accepted and leaves a balance of 0.
    CurrentGame::SetMoney(price - 1);
    StepSeconds(1.1);  // the rows are looked at again once a second
    EXPECT_FALSE(doubled.upgradeButton->interactable());
    EXPECT_EQ(Text(doubled._warningText), "Not enough money");
    CurrentGame::SetMoney(price);
    StepSeconds(1.1);
    ASSERT_TRUE(doubled.upgradeButton->Click());
    EXPECT_EQ(CurrentGame::money(), 0.0);
    EXPECT_TRUE(doubled.CountingDown());
    // Read without stepping a frame, so the click itself must start the countdown at its full 300
    // seconds.
    EXPECT_EQ(Text(doubled.upgradePrice), "05:00");

    // The express station does not stack: refused while it runs, and says so.
    CurrentGame::SetMoney(1e9);
    StepSeconds(1.1);
    BoosterItem& express = Row("fast_station");
    ASSERT_TRUE(express.upgradeButton->Click());
    EXPECT_FALSE(express.upgradeButton->interactable());
    EXPECT_EQ(Text(express._warningText), "Already running: wait until it ends");
    EXPECT_FALSE(express.upgradeButton->Click());

    // About 182 seconds have passed since the income booster was bought, so some 118 of its 300
    // are left while the express station is over. From here on rows are fetched anew, because
    // `doubled` and `express` refer to the old list.
    StepSeconds(181);  // the express station has ended: the list was rebuilt
    EXPECT_FALSE(Row("fast_station").CountingDown());
    EXPECT_TRUE(Row("fast_station").upgradeButton->interactable());
    EXPECT_TRUE(Row("income_x2").CountingDown()) << "a rebuilt row picks its running booster up";
    Popup().HidePopup();
    EXPECT_FALSE(Popup().IsShown());
    EXPECT_TRUE(Popup().Items().empty());
}

TEST_F(BoosterScreens, TheIncomeBoostButtonCountsTheGlobalBoostDownAndHidesForANewPlayer) {
    session.Launch();
    auto findButton = [this] {
        engine::GameObject* canvas = session.engine().Find("IncomeBoostCanvas");
        engine::Transform* t = canvas ? canvas->transform()->Find("IncomeBoostButton") : nullptr;
        return t ? t->gameObject() : nullptr;
    };
    engine::GameObject* button = findButton();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->activeSelf()) << "hidden at player level 0";

    // The raised level has to survive the quit below: the button is expected to be visible after
    // the second launch. It is looked up again there, as the first pointer belongs to the session
    // that ended.
    session.manager().currentGameData.levelNo = 1;
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    session.Quit();
    session.Launch();
    button = findButton();
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->activeSelf());
    auto* boost = button->GetComponent<IncomeBoostButton>();
    StepSeconds(2.1);
    EXPECT_FALSE(boost->CountingDown());
    CurrentGame::SetMoney(1e9);
    BoosterService& service = *session.manager().boosters;
    ASSERT_NE(service.Purchase(*service.FindOffer("income_x2")), nullptr);
    EXPECT_TRUE(boost->CountingDown());
    // Of 300 seconds, 240.5 are left, shown as the whole seconds 04:00. The fill grows with the
    // time used: 59.5 / 300 is about 0.198, within the tolerance of 0.2.
    StepSeconds(59.5);
    EXPECT_EQ(boost->_timerText->text(), "04:00");
    EXPECT_NEAR(boost->_fill->fillAmount(), 0.2f, 0.01f);
    // Brings the total to 302 seconds, two past the end of the booster.
    StepSeconds(242.5);
    EXPECT_FALSE(boost->CountingDown());
    EXPECT_EQ(boost->_timerText->text(), "");
}

TEST_F(BoosterScreens, ABoosterBoughtWhileTheButtonIsHiddenCountsDownOnceItIsShown) {
    session.Launch();
    engine::GameObject* canvas = session.engine().Find("IncomeBoostCanvas");
    engine::Transform* t = canvas ? canvas->transform()->Find("IncomeBoostButton") : nullptr;
    ASSERT_NE(t, nullptr);
    engine::GameObject* button = t->gameObject();
    ASSERT_FALSE(button->activeSelf()) << "hidden at player level 0";
    auto* boost = button->GetComponent<IncomeBoostButton>();
    ASSERT_NE(boost, nullptr);

    // Capturing starts before the purchase, so a countdown attempted on the inactive button would
    // leave its message here.
    engine::LogCapture log;
    CurrentGame::SetMoney(1e9);
    BoosterService& service = *session.manager().boosters;
    ASSERT_NE(service.Purchase(*service.FindOffer("income_x2")), nullptr);
    StepSeconds(1);
    EXPECT_FALSE(log.Contains("couldn't be started")) << "a hidden button starts no countdown";
    EXPECT_FALSE(boost->CountingDown());

    button->SetActive(true);
    // No frame is stepped after SetActive, so becoming active must itself pick up the booster
    // bought a second earlier.
    EXPECT_TRUE(boost->CountingDown()) << "shown, it picks the running booster up";
}

// Remote values that switch the rewarded upgrades on.
class RewardedUpgradesOn final : public kavo::IRemoteConfigManager {
public:
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return true; }
    kavo::RemoteConfigMode GetMode() override { return kavo::RemoteConfigMode::Remote; }
    void SetMode(kavo::RemoteConfigMode) override {}
    // One key is known and true; the other getters hand back the caller's default, so the
    // remaining remote settings keep the values the game asks with.
    bool HasKey(std::string_view key) override { return key == "IsRewardedUpgradesAvailable"; }
    bool GetBool(std::string_view key, bool d) override { return key == "IsRewardedUpgradesAvailable" ? true : d; }
    int GetInt(std::string_view, int d) override { return d; }
    float GetFloat(std::string_view, float d) override { return d; }
    std::string GetString(std::string_view, std::string d) override { return d; }
};

TEST_F(BoosterScreens, TheHudOpensTheBoostersAndARewardedUpgradeRowBuysAfterTheVideo) {
    session.Launch();
    session.manager().currentGameData.levelNo = 1;
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    StepSeconds(1);
    screens::MainHud* hud = screens::MainHud::Instance();
    ASSERT_NE(hud, nullptr);
    ASSERT_TRUE(hud->boostersButton->Click());
    EXPECT_TRUE(Popup().IsShown());
    Popup().HidePopup();

    // Registered by address, so the Reset at the end has to run while this local still exists.
    RewardedUpgradesOn remote;
    kavo::KavoCore::SetRemoteConfigManager(&remote);
    screens::UpgradePopup& upgrades = *hud->upgradesPopup;
    upgrades.ShowPopup();
    ASSERT_FALSE(upgrades.upgradeItems.empty());
    screens::UpgradeItem& row = *upgrades.upgradeItems[0];
    // Id and price are copied before the click, because the purchase takes the row out of the
    // list.
    const std::string id = row.id;
    const double price = row.Upgrade()->Price();
    // Half the price cannot pay for the upgrade. With a price of 100 the player holds 50, and
    // after the video the upgrade is bought and the balance is 0, neither negative nor still 50.
    CurrentGame::SetMoney(price / 2);
    ASSERT_TRUE(row.rewardedUpgradeButton->gameObject()->activeSelf());
    ASSERT_TRUE(row.rewardedUpgradeButton->Click());  // the fallback ad manager rewards at once
    EXPECT_DOUBLE_EQ(CurrentGame::money(), 0.0);
    for (const auto& left : upgrades.upgradeItems) {
        if (left) {
            EXPECT_NE(left->id, id);
        }
    }
    kavo::KavoCore::Reset();
}

TEST_F(BoosterScreens, TheAutoplayerBuysBoostersThroughThePopupsButtons) {
    session.Launch();
    ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
    StepSeconds(30);
    CurrentGame::SetMoney(1e6);
    content::ScreenHands hands;
    BoosterService& service = *session.manager().boosters;
    // The hands open the popup with the HUD's button, press the row and close the popup again.
    EXPECT_TRUE(hands.UseBooster(service, *service.FindOffer("income_x2")));
    EXPECT_NE(service.ActiveBooster("income_x2"), nullptr);
    EXPECT_FALSE(Popup().IsShown());
    EXPECT_TRUE(hands.UseBooster(service, *service.FindOffer("income_x3_video")));
    EXPECT_NE(service.ActiveBooster("income_x3_video"), nullptr);
    EXPECT_EQ(hands.Misses(), 0);
    // A refused offer is a press on a button that is off: a miss, and nothing bought.
    EXPECT_FALSE(hands.UseBooster(service, *service.FindOffer("income_x3_video")));
    EXPECT_EQ(hands.Misses(), 1);
    // Still one activation: the refused press must not count as a second.
    EXPECT_EQ(service.Activations().at("income_x3_video"), 1);

    // The autoplayer goes the same way and buys nothing that runs already.
    Autoplayer player(&hands);
    player.Act();
    EXPECT_EQ(service.Activations().at("income_x2"), 1);
    EXPECT_FALSE(Popup().IsShown());
}

// An ad manager whose availability the test sets.
class SwitchedAds final : public kavo::IAdManager {
public:
    bool available = false;
    void Initialize() override {}
    void Dispose() override {}
    bool IsInitalized() const override { return true; }
    bool IsRewardedAvailable() override { return available; }
    void ShowRewardedVideo(const std::string&, kavo::RewardedVideoResult) override {}
    // The opposite of the rewarded answer, so exactly one kind of ad is ready at a time and the
    // button's state reveals which kind it asked about.
    bool IsInterstitialAvailable() override { return !available; }
    void ShowInterstitial(const std::string&, kavo::InterstitialVideoResult) override {}
    void LoadInterstitial() override {}
    void LoadBanner(const std::string&, float) override {}
    void DestroyBanner() override {}
    void ToggleBanner(bool) override {}
    void ToggleNoAds(bool) override {}
    bool NoAdsEnabled() override { return false; }
};

TEST_F(BoosterScreens, TheRewardButtonWaitsForAVideoAndSeesItGoAgain) {
    session.Launch();
    SwitchedAds ads;
    kavo::KavoCore::SetAdManager(&ads);
    auto* go = engine::GameObject::Create("Reward");
    auto* button = go->AddComponent<engine::Button>();
    auto* reward = go->AddComponent<RewardVideoButton>();
    StepSeconds(3);
    EXPECT_FALSE(button->interactable());
    ads.available = true;
    StepSeconds(1.1);
    EXPECT_TRUE(button->interactable());
    ads.available = false;
    // No frame follows before the check, so the button must react to the notification itself and
    // not wait for its next look.
    ads.RewardedVideoAvailabilityChanged(false);
    EXPECT_FALSE(button->interactable());
    reward->UseInterstitial = true;  // interstitials are ready
    // After UseInterstitial changes, a restart makes the button look at once: 0.1 seconds are
    // enough here, where the earlier change was given 1.1.
    reward->restart();
    StepSeconds(0.1);
    EXPECT_TRUE(button->interactable());
    reward->UseInterstitial = false;
    reward->restart();
    // No rewarded video is available at this point, so a button still following the ads would turn
    // off.
    reward->ToggleRewarded(false);
    EXPECT_TRUE(button->interactable()) << "switched off, the button is left on";
    kavo::KavoCore::Reset();
}

}  // namespace
