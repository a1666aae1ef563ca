// The autoplayer weighs every purchase by the income it expects from it; these cases hold its
// estimate against what a floor of the shipped game really pays, tips tapped as it taps them.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "testkit/GameSession.h"
#include "content/ContentTemplates.h"
#include "idle/items/StackingConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/Preferences.h"
#include "sim/Autoplayer.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/PlayerActions.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"

namespace {

using testsupport::GameSession;

struct FloorState {
    const char* name;
    int firstLevel;
    int secondLevel;
    bool manager;
    std::vector<std::string> upgrades;
};

// The estimate's figures that come from the designer data are the data's own; the walking
// lengths, measured on the shipped layout, are held by the estimate test below (a layout that
// changes them moves the estimate away from what the floor pays).
TEST(AutoplayerFigures, MatchTheShippedDesignerData) {
    const auto stacking = idle::items::StackingConfig::Load();
    ASSERT_TRUE(stacking);
    EXPECT_NEAR(AutoplayerLayoutFigures::itemFlightSeconds, stacking->AnimDuration, 1e-6);
    EXPECT_EQ(AutoplayerLayoutFigures::defaultActorSpeed, content::kActorSpeed);
}

TEST(AutoplayerEstimate, TracksWhatTheFloorPaysWithinAFifth) {
    // In the second state the two products sell at similar prices, so which one a customer picks
    // barely changes the pay: the runs stay short and the comparison still tight.
    const std::vector<FloorState> states = {
        {"the first product alone", 1, 0, false, {}},
        {"both products, a manager, milestones and the speed upgrades", 45, 10, true, {"product0_speed", "product1_speed", "comfy_shoes"}},
        // Two employees cannot keep both desks busy (each crosses to the other desk between
        // sales and waits for the stations); a third one can.
        {"both products and a manager", 45, 10, true, {}},
        {"both products, a manager and an extra employee", 45, 10, true, {"extra_employee"}},
    };
    std::map<std::string, double> paidBy;
    for (const FloorState& state : states) {
        SCOPED_TRACE(state.name);
        auto store = engine::PreferencesStore::Open(":memory:");
        GameSession session(*store);
        session.Launch();
        ASSERT_TRUE(PlayerActions::BuyNextFloor(session.tower()));
        idle::PlayField& field = *session.tower().GetFloor(0)->Playfield();

        CurrentGame::SetMoney(1e12);
        idle::ProductContainer& first = *field.GetContainer(0);
        idle::ProductContainer& second = *field.GetContainer(1);
        while (first.Level() < state.firstLevel) {
            ASSERT_TRUE(PlayerActions::BuyProductLevel(first, 0));
        }
        while (second.Level() < state.secondLevel) {
            ASSERT_TRUE(PlayerActions::BuyProductLevel(second, 1));
        }
        if (state.manager) {
            ASSERT_TRUE(PlayerActions::HireManager(field));
        }
        for (const std::string& id : state.upgrades) {
            const ProceduralUpgrade* offer = nullptr;
            for (const auto& u : field.AvailableUpgrades()) {
                if (u->Id() == id) offer = u.get();
            }
            ASSERT_NE(offer, nullptr) << id;
            ASSERT_TRUE(PlayerActions::BuyUpgrade(field, *offer));
        }

        Autoplayer tapper;
        auto run = [&](int seconds) {
            for (int s = 0; s < seconds; ++s) {
                session.Step(60);
                tapper.TapTips(session.tower());
            }
        };
        run(30);  // the queue fills and the staff settle in
        const double estimate = Autoplayer::EstimatedIncome(session.tower());
        const double before = session.manager().stats.earned;
        constexpr int kSeconds = 600;
        run(kSeconds);
        const double paid = (session.manager().stats.earned - before) / kSeconds;
        ASSERT_GT(paid, 0);
        EXPECT_NEAR(estimate / paid, 1.0, 0.2) << "estimated " << estimate << " per second, paid " << paid;
        paidBy[state.name] = paid;
    }
    EXPECT_GT(paidBy["both products, a manager and an extra employee"], 1.15 * paidBy["both products and a manager"]);
}

}  // namespace
