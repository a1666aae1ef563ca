#include "game/Autoplayer.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/physics/Collider.h"
#include "game/CurrentGame.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/PlayerActions.h"
#include "game/Tower.h"
#include "idle/GridObjectTip.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/SimpleCollectible.h"

namespace {

// Seconds an employee spends on one sale besides production: greeting, walking to the station
// and back to the desk.
constexpr double kServiceOverhead = 7.0;
// What a manager, an upgrade and a new floor are worth beyond what the estimate below can see,
// as a share of the floor's income (managers collect tips and speed everyone up; upgrades change
// stats the estimate does not model; a new floor opens levels, upgrades and a manager of its own).
constexpr double kManagerShare = 0.6;
constexpr double kUpgradeShare = 0.2;
constexpr double kNewFloorOptionValue = 3.0;

struct Candidate {
    double cost = 0;
    double gain = 0;  // income per second it adds
    std::function<bool()> buy;
    std::int64_t AutoplayCounts::*counter = nullptr;
};

// Customers per second the floor can serve: arrivals capped by what the employees can do.
double SaleRate(const idle::PlayField& field, double productionTime) {
    const double interval = std::max(0.5, field.customerInterval.Value());
    const double employees = std::max<double>(1.0, static_cast<double>(field.employeeActorList.size()));
    return std::min(1.0 / interval, employees / (productionTime + kServiceOverhead));
}

struct FloorIncome {
    double income = 0;
    int activeLines = 0;
};

// The sale price of `line` at `level`, from its price table and what it earns now (the table
// value carries neither the floor's multiplier nor the modifiers, which scale alike).
double PriceAt(const idle::ProductContainer& line, int level) {
    const double now = line.productPrice.GetValueForLevel(line.Level());
    const double then = line.productPrice.GetValueForLevel(level);
    return now > 0 ? line.GetProductPrice() * then / now : then;
}

// The floor's income per second, optionally with one line at another level. Customers choose
// among the open lines alike, so the floor earns the average price of its open lines.
FloorIncome EstimateFloor(const idle::PlayField& field, const idle::ProductContainer* changed = nullptr,
                          int changedLevel = 0) {
    FloorIncome f;
    double priceSum = 0, timeSum = 0;
    for (const auto& line : field.ProductContainers()) {
        const int level = line.get() == changed ? changedLevel : line->Level();
        if (level <= 0) continue;
        ++f.activeLines;
        priceSum += line.get() == changed ? PriceAt(*line, level) : line->GetProductPrice();
        timeSum += line->GetProductionTime();
    }
    if (f.activeLines == 0) return f;
    f.income = SaleRate(field, timeSum / f.activeLines) * priceSum / f.activeLines;
    return f;
}

}  // namespace

double Autoplayer::EstimatedIncome(const Tower& tower) {
    double total = 0;
    for (int i = 0; i < tower.FloorCount(); ++i)
        if (const Floor* floor = tower.GetFloor(i))
            if (const idle::PlayField* pf = floor->Playfield()) total += EstimateFloor(*pf).income;
    return total;
}

void Autoplayer::Act() {
    GameManager* gm = Lazy::gameManager;
    Tower* tower = gm ? gm->currentTower.Get() : nullptr;
    if (!tower) return;
    TapTips(*tower);
    // Several purchases in one second when money allows; bounded so that a bug cannot spin.
    for (int i = 0; i < 200 && BuyBest(*tower); ++i) {
    }
}

void Autoplayer::TapTips(Tower& tower) {
    for (int i = 0; i < tower.FloorCount(); ++i) {
        idle::PlayField* pf = tower.GetFloor(i) ? tower.GetFloor(i)->Playfield() : nullptr;
        if (!pf) continue;
        for (const auto& spot : pf->TipCells()) {
            idle::SimpleCollectible* tip = spot ? spot->CurrentTip() : nullptr;
            // A tip can be tapped once it has landed: its collider is on from then.
            if (!tip || tip->IsCollected() || !tip->Collider() || !tip->Collider()->enabled()) continue;
            if (PlayerActions::TapTip(*tip)) ++_counts.tipsTapped;
        }
    }
}

bool Autoplayer::BuyBest(Tower& tower) {
    std::vector<Candidate> candidates;
    const GameProgressionConfig& progression = Lazy::progressionConfig();

    for (int i = 0; i < tower.FloorCount(); ++i) {
        idle::PlayField* pf = tower.GetFloor(i) ? tower.GetFloor(i)->Playfield() : nullptr;
        if (!pf) continue;
        const FloorIncome now = EstimateFloor(*pf);
        const auto& lines = pf->ProductContainers();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            idle::ProductContainer* line = lines[k].get();
            if (line->IsMaxed()) continue;
            const double gain = EstimateFloor(*pf, line, line->Level() + 1).income - now.income;
            int zone = static_cast<int>(k);
            candidates.push_back({line->GetUpgradeCost(), gain,
                                  [line, zone] { return PlayerActions::BuyProductLevel(*line, zone); },
                                  &AutoplayCounts::levelsBought});
        }
        if (!pf->HasManager() && now.activeLines > 0)
            candidates.push_back({progression.ManagerPrice(pf->FloorIndex()), now.income * kManagerShare,
                                  [pf] { return PlayerActions::HireManager(*pf); }, &AutoplayCounts::managersHired});
        if (now.activeLines > 0)
            for (const auto& upgrade : pf->AvailableUpgrades()) {
                const ProceduralUpgrade* u = upgrade.get();
                candidates.push_back({u->Price(), now.income * kUpgradeShare,
                                      [pf, u] { return PlayerActions::BuyUpgrade(*pf, *u); },
                                      &AutoplayCounts::upgradesBought});
            }
    }

    Floor* slot = tower.EmptyFloor();
    if (slot && slot->gameObject()->activeInHierarchy() && !slot->Offers().empty()) {
        const double income = EstimatedIncome(tower);
        // The first floor is free and the only way to start earning.
        const double gain = tower.FloorCount() == 0 ? 1e300 : std::max(income, 1e-9) * kNewFloorOptionValue / tower.FloorCount();
        Tower* t = &tower;
        candidates.push_back({tower.NextFloorPrice(), gain, [t] { return PlayerActions::BuyNextFloor(*t, 0); },
                              &AutoplayCounts::floorsBought});
    }

    const Candidate* best = nullptr;
    double bestValue = -1;
    for (const auto& c : candidates) {
        if (!(c.gain > 0)) continue;
        const double value = c.cost > 0 ? c.gain / c.cost : 1e300;
        if (value > bestValue) {
            bestValue = value;
            best = &c;
        }
    }
    if (!best || best->cost > CurrentGame::money()) return false;
    if (!best->buy()) return false;
    ++(_counts.*(best->counter));
    return true;
}
