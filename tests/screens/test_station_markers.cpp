// The stations' upgrade markers follow the wallet: after every change of money each station of
// the tower shows a marker exactly while the wallet pays its product's next level, whichever
// stations the change concerned.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ScreensFixture.h"
#include "economy/Modifier.h"
#include "game/PlayerActions.h"
#include "idle/template/SupplyMarkerIndex.h"

namespace screenstest {
namespace {

class StationMarkersTest : public ScreensTest {
protected:
    // Two floors, their lines at different levels so that every next level has its own price.
    void BuildTwoFloors() {
        BuyFirstFloor();
        CurrentGame::SetMoney(1e30);
        ASSERT_TRUE(PlayerActions::BuyNextFloor(tower(), 0));
        session.StepSeconds(3);
        ASSERT_EQ(2, tower().FloorCount());
        for (int floor = 0; floor < 2; ++floor)
            for (int i = 0; i < 2; ++i)
                if (idle::GridObjectSupply* station = Station(floor, i)) stations.push_back(station);
        ASSERT_EQ(4u, stations.size());
        int raise = 1;
        for (idle::GridObjectSupply* station : stations) {
            for (int k = 0; k < raise; ++k) station->GetProductContainer()->IncrementLevel();
            raise += 2;
        }
        CurrentGame::SetMoney(0);
    }

    static bool Pays(const idle::GridObjectSupply& station, double money) {
        const idle::ProductContainer& line = *station.GetProductContainer();
        return line.NextMilestone(line.Level()) != nullptr && money >= line.GetUpgradeCost();
    }

    // Every station against the rule, after the wallet was set to `money`.
    void ExpectMarkersFor(double money, const std::string& what) {
        CurrentGame::SetMoney(money);
        for (std::size_t i = 0; i < stations.size(); ++i)
            EXPECT_EQ(Pays(*stations[i], money), stations[i]->CurrentIndicator() != nullptr)
                << what << ": station " << i << ", next level at " << stations[i]->GetProductContainer()->GetUpgradeCost();
    }

    std::vector<idle::GridObjectSupply*> stations;
};

TEST_F(StationMarkersTest, EveryChangeOfMoneyLeavesEachStationShowingWhatTheWalletPays) {
    BuildTwoFloors();
    std::vector<double> costs;
    for (const idle::GridObjectSupply* station : stations) costs.push_back(station->GetProductContainer()->GetUpgradeCost());
    std::sort(costs.begin(), costs.end());
    ASSERT_LT(costs.front(), costs.back());

    // Up through every price, down again, and the amounts that are no ordinary number.
    struct Step {
        double money;
        const char* what;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Step> steps = {
        {0, "empty"},
        {std::nextafter(costs[0], 0.0), "just short of the cheapest"},
        {costs[0], "exactly the cheapest"},
        {(costs[1] + costs[2]) / 2, "between the second and the third"},
        {costs[3], "exactly the dearest"},
        {costs[3] * 10, "rich"},
        {costs[1], "back to the second"},
        {std::nextafter(costs[0], 0.0), "back to just short of the cheapest"},
        {inf, "infinite"},
        {std::numeric_limits<double>::quiet_NaN(), "not a number"},
        {costs[2], "after not a number"},
        {-inf, "owing without end"},
    };
    for (const Step& step : steps) ExpectMarkersFor(step.money, step.what);
}

TEST_F(StationMarkersTest, ALevelOrAModifierOfTheCostIsHeardAtTheNextChangeOfMoney) {
    BuildTwoFloors();
    idle::GridObjectSupply& station = *stations[1];
    idle::ProductContainer& line = *station.GetProductContainer();
    const double cost = line.GetUpgradeCost();
    ExpectMarkersFor(cost * 0.75, "short of the next level");
    ASSERT_EQ(nullptr, station.CurrentIndicator());

    // Half price: the same amount of money now pays, and the marker comes with the next change.
    const Kavo::EffectsSystem::Modifier half{"upgrade_cost", 0.5, Kavo::EffectsSystem::Modifier::Type::Multiplier};
    line.upgradeCost.AddModifier(half, true);
    ExpectMarkersFor(cost * 0.75, "half price");
    EXPECT_NE(nullptr, station.CurrentIndicator());
    line.upgradeCost.RemoveModifier(half, true);
    ExpectMarkersFor(cost * 0.75, "full price again");
    EXPECT_EQ(nullptr, station.CurrentIndicator());

    // A level bought with the marker up: the next one costs more than the wallet holds.
    ExpectMarkersFor(cost, "exactly the next level");
    line.IncrementLevel();
    ExpectMarkersFor(cost, "one level up");
    EXPECT_EQ(nullptr, station.CurrentIndicator());
}

TEST_F(StationMarkersTest, AStationLeavesTheWalletWithItsFloor) {
    BuildTwoFloors();
    auto& index = idle::SupplyMarkerIndex::Of(engine::Engine::Current());
    const std::size_t before = index.Count();
    ASSERT_GE(before, stations.size());
    engine::GameObject* gone = stations[3]->gameObject();
    stations.pop_back();
    engine::Destroy(gone);
    session.Step(1);
    EXPECT_EQ(before - 1, index.Count());
    ExpectMarkersFor(1e30, "rich, one station fewer");
}

}  // namespace
}  // namespace screenstest
