#include "sim/Autoplayer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "economy/Effect.h"
#include "economy/FloorConfig.h"
#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "economy/StatIds.h"
#include "engine/physics/Collider.h"
#include "game/BoosterService.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/PlayerActions.h"
#include "game/Tower.h"
#include "idle/Actor.h"
#include "idle/GridObjectTip.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/SimpleCollectible.h"
#include "idle/template/ActorManager.h"

namespace {

using Kavo::EffectsSystem::Effect;
using Kavo::EffectsSystem::EffectPtr;
using Kavo::EffectsSystem::Modifier;
namespace StatIds = Kavo::EffectsSystem::StatIds;

// A service desk serves one customer at a time: greeted, order taken, the item fetched from the
// station, handed over, paid. So each desk sells one item per desk cycle, and the cycle is the
// production time plus a fixed part and the walking. Measured on the shipped layout: 0.5 s per
// open product and 7 units of walking with one open product, one unit more with both (the second
// station is a longer round trip). A floor runs as many cycles at once as it has desks with an
// employee for each. An employee's own round is longer than a desk's: between sales it crosses
// to whichever desk has a customer waiting (7 units, measured). A station serves one employee at
// a time, from the moment it sets off from its desk (5 units away on average) until the item is
// made and has flown into its hands.
constexpr double kDeskSecondsPerOpenLine = AutoplayerLayoutFigures::deskSecondsPerOpenLine;
constexpr double kWalkUnits = AutoplayerLayoutFigures::walkUnits;
constexpr double kWalkUnitsPerExtraLine = AutoplayerLayoutFigures::walkUnitsPerExtraLine;
constexpr double kBetweenDesksWalkUnits = AutoplayerLayoutFigures::betweenDesksWalkUnits;
constexpr double kStationWalkUnits = AutoplayerLayoutFigures::stationWalkUnits;
constexpr double kItemFlightSeconds = AutoplayerLayoutFigures::itemFlightSeconds;
constexpr double kDefaultActorSpeed = AutoplayerLayoutFigures::defaultActorSpeed;
// How many levels ahead a milestone is worth saving for.
constexpr int kMilestoneReach = 25;

// One product line as the estimate sees it.
struct LineModel {
    std::string_view productId;  // the product definition's, which outlives every estimate
    bool open = false;           // level 1 or more: its station is working and customers order it
    double price = 0;            // what one sale pays now
    double time = 0;             // production seconds
    double priceScale = 1;       // the floor and position multiplier (for fixed price amounts)
};

// What a floor earns per second, from the numbers that drive its customers and staff.
struct FloorModel {
    std::vector<LineModel> lines;
    double interval = 4;  // seconds between customers
    double speed = kDefaultActorSpeed;
    double tipProbability = 0;
    double tipMultiplier = 1;
    int desks = 1;
    double employees = 2;

    double Income() const {
        int open = 0;
        double priceSum = 0, timeSum = 0, best = 0;
        for (const LineModel& l : lines) {
            if (!l.open) continue;
            ++open;
            priceSum += l.price;
            timeSum += l.time;
            best = std::max(best, l.price);
        }
        if (open == 0) return 0;
        const double pace = std::max(0.1, speed);
        const double walk = kWalkUnits + kWalkUnitsPerExtraLine * (open - 1);
        const double cycle = kDeskSecondsPerOpenLine * open + walk / pace + timeSum / open;
        const double staff = std::max(1.0, std::floor(employees));
        const double bound = std::min(std::max(1, desks) / cycle, staff / (cycle + kBetweenDesksWalkUnits / pace));
        // Customers choose among the open products alike, so each station takes 1/open of the
        // sales, and the busiest one bounds them all.
        double station = 0;
        for (const LineModel& l : lines)
            if (l.open) station = std::max(station, kStationWalkUnits / pace + l.time + kItemFlightSeconds);
        // A tip pays the best price times a multiplier drawn between 1 and the maximum (the
        // autoplayer taps every tip).
        const double rate = std::min({1.0 / std::max(interval, 0.1), bound, open / station});
        const double tip = std::clamp(tipProbability, 0.0, 1.0) * (1.0 + std::max(1.0, tipMultiplier)) / 2.0 * best;
        return rate * (priceSum / open + tip);
    }

    // The effect added to the floor (or, with `line` set, to that product line only).
    void Apply(const Effect& effect, LineModel* line = nullptr) {
        for (const Modifier& m : effect.Modifiers()) {
            if (m.statId == StatIds::ProductPrice || m.statId == StatIds::ProductionTime) {
                const bool price = m.statId == StatIds::ProductPrice;
                for (LineModel& l : lines) {
                    if (line && &l != line) continue;
                    if (!effect.condition.empty() && effect.condition != l.productId) continue;
                    if (!price) {
                        l.time = m.Apply(l.time);
                    } else if (m.type == Modifier::Type::Fixed) {
                        l.price += m.amount * l.priceScale;  // an addend of the base value
                    } else {
                        l.price = m.Apply(l.price);
                    }
                }
            } else if (line) {
                continue;  // a product line holds no floor stats
            } else if (m.statId == StatIds::CustomerInterval) {
                interval = m.Apply(interval);
            } else if (m.statId == StatIds::ActorSpeed) {
                speed = m.Apply(speed);
            } else if (m.statId == StatIds::TipProbability) {
                tipProbability = m.Apply(tipProbability);
            } else if (m.statId == StatIds::TipRewardedMult) {
                tipMultiplier = m.Apply(tipMultiplier);
            } else if (m.statId == StatIds::EmployeeCount) {
                employees = m.Apply(employees);
            }
            // Other stats (greeting time, upgrade cost) do not change what the desks sell.
        }
    }
};

double ActorSpeedOf(const idle::PlayField& field, bool base) {
    for (const auto& ref : field.employeeActorList)
        if (const idle::Actor* actor = ref.Get()) return base ? actor->actorSpeed.BaseValue() : actor->actorSpeed.Value();
    return kDefaultActorSpeed;
}

// The desks that take customers (every floor has the same layout).
int DesksOf(const idle::PlayField& field) {
    const idle::ActorManager* actors = field.ActorManager();
    return actors ? std::max<int>(1, static_cast<int>(actors->requestorList.size())) : 1;
}

// The floor's model into `f` (its lists keep their storage).
void ModelInto(const idle::PlayField& field, FloorModel& f) {
    f.lines.clear();
    const GameProgressionConfig& progression = field.ProgressionConfig();
    for (const auto& line : field.ProductContainers()) {
        LineModel l;
        if (line->productDefinition) l.productId = line->productDefinition->ProductId();
        l.open = line->Level() > 0;
        l.price = line->GetProductPrice();
        l.time = line->GetProductionTime();
        l.priceScale = progression.ProductMultiplier(line->FloorIndex(), line->Index());
        f.lines.push_back(std::move(l));
    }
    f.interval = field.customerInterval.Value();
    f.speed = ActorSpeedOf(field, false);
    f.tipProbability = field.tipProbability.Value();
    f.tipMultiplier = field.tipRewardMult.Value();
    f.employees = static_cast<double>(field.employeeActorList.size());
    f.desks = DesksOf(field);
}

FloorModel ModelOf(const idle::PlayField& field) {
    FloorModel f;
    ModelInto(field, f);
    return f;
}

using Milestones = std::vector<const idle::MilestoneEntry*>;

// The line raised to `level`: the price table's value there (with the line's present modifiers),
// and the milestones reached on the way (`milestones`, from the line's level to `level`), those
// for every floor applied to each of `tower`.
void RaiseLine(FloorModel& model, std::span<FloorModel> tower, std::size_t lineSlot, const idle::ProductContainer& line, int level,
               const Milestones& milestones) {
    LineModel& l = model.lines[lineSlot];
    l.open = level > 0;
    l.price = line.productPrice.GetValueForLevel(level) * l.priceScale;
    for (const idle::MilestoneEntry* milestone : milestones)
        for (const EffectPtr& e : milestone->Effects()) {
            if (!e) continue;
            if (!e->forceGlobal) {
                model.Apply(*e, &l);
                continue;
            }
            for (FloorModel& f : tower) f.Apply(*e);
        }
}

// What the levels from the line's present one up to `level` cost together.
double CostUpTo(const idle::ProductContainer& line, int level, double priceScale) {
    double sum = 0;
    for (int l = line.Level(); l < level; ++l) sum += line.upgradeCost.GetValueForLevel(l);
    return sum * priceScale;
}

}  // namespace

// One purchase weighed by BuyBest: what it costs and adds, and what to buy.
struct Autoplayer::Candidate {
    enum class Kind : std::uint8_t { Level, Manager, Floor, Upgrade };
    double cost = 0;
    double gain = 0;   // income per second it adds
    double price = 0;  // what buying it now takes from the wallet (its first level, for a bundle)
    Kind kind = Kind::Level;
    idle::ProductContainer* line = nullptr;  // Level
    int zone = 0;                            // Level: the line's place on its floor
    idle::PlayField* field = nullptr;        // Manager, Upgrade
    const ProceduralUpgrade* upgrade = nullptr;
    Tower* tower = nullptr;  // Floor
};

// What the weighing works in, kept from one call to the next so that nothing is allocated anew:
// the floors' play fields and models, which describe the tower as it is while `current` (set when
// they are taken, cleared by anything that may change the tower), the floors' incomes and their
// running sums and a scratch floor.
struct Autoplayer::Workspace {
    std::vector<idle::PlayField*> fields;
    std::vector<FloorModel> models;
    std::vector<double> incomes;  // models[i].Income()
    std::vector<double> before;   // before[i]: 0 + incomes[0] + ... + incomes[i - 1], in that order
    FloorModel scratch;
    bool current = false;

    void Take(const Tower& tower) {
        fields.clear();
        for (int i = 0; i < tower.FloorCount(); ++i) {
            idle::PlayField* pf = tower.GetFloor(i) ? tower.GetFloor(i)->Playfield() : nullptr;
            if (pf) fields.push_back(pf);
        }
        if (models.size() < fields.size()) models.resize(fields.size());
        incomes.clear();
        before.assign(1, 0.0);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            ModelInto(*fields[i], models[i]);
            incomes.push_back(models[i].Income());
            before.push_back(before.back() + incomes.back());
        }
        current = true;
    }
    std::size_t Floors() const { return fields.size(); }
    // The tower's income: TowerIncome of the models, the same sum in the same order.
    double Income() const { return before.back(); }
    // TowerIncome of the tower with floor `slot`'s income changed: the same sum in the same order,
    // so the same number to the last bit, without copying every floor.
    double IncomeWith(std::size_t slot, double changed) const {
        double total = before[slot] + changed;
        for (std::size_t j = slot + 1; j < fields.size(); ++j) total += incomes[j];
        return total;
    }
};

Autoplayer::Autoplayer(IPlayerHands* hands) : _hands(hands), _work(std::make_unique<Workspace>()) {}
Autoplayer::~Autoplayer() = default;

namespace {

double TowerIncome(const std::vector<FloorModel>& floors) {
    double total = 0;
    for (const FloorModel& f : floors) total += f.Income();
    return total;
}

// Whether one of the milestones has effects that reach every floor.
bool ReachesAllFloors(const Milestones& milestones) {
    for (const idle::MilestoneEntry* milestone : milestones)
        for (const EffectPtr& e : milestone->Effects())
            if (e && e->forceGlobal) return true;
    return false;
}

}  // namespace

// The tower's income with one line raised to `level`, worked out on the workspace's floors without
// copying them (unless a milestone on the way reaches every floor).
double Autoplayer::IncomeRaised(Workspace& w, std::size_t floorSlot, std::size_t lineSlot, const idle::ProductContainer& line, int level) {
    const Milestones milestones = line.MilestonesAtRange(line.Level(), level);
    const std::span<const FloorModel> models(w.models.data(), w.Floors());
    if (ReachesAllFloors(milestones)) {
        std::vector<FloorModel> after(models.begin(), models.end());
        RaiseLine(after[floorSlot], after, lineSlot, line, level, milestones);
        return TowerIncome(after);
    }
    // Only the line changes (no milestone reaches the other floors, and a line's own effects touch
    // nothing else): it is raised in place and put back.
    FloorModel& model = w.models[floorSlot];
    const LineModel kept = model.lines[lineSlot];
    RaiseLine(model, std::span<FloorModel>(&model, 1), lineSlot, line, level, milestones);
    const double raised = model.Income();
    model.lines[lineSlot] = kept;
    return w.IncomeWith(floorSlot, raised);
}

namespace {

// What a new floor earns from its first minute: its shop's products at their starting levels on
// a floor with the base numbers.
double NewFloorIncome(const Tower& tower, const Floor& slot, const idle::PlayField* anyField) {
    const GameProgressionConfig& progression = Lazy::progressionConfig();
    if (slot.Offers().empty() || !slot.Offers().front()) return 0;
    const FloorConfig& shop = *slot.Offers().front();
    const int floorIndex = tower.FloorCount();
    FloorModel f;
    const auto& durations = progression.DefaultProductDurations();
    for (std::size_t i = 0; i < shop.Products().size(); ++i) {
        const auto& entry = shop.Products()[i];
        LineModel l;
        l.open = entry.initialLevel > 0;
        l.priceScale = progression.ProductMultiplier(floorIndex, static_cast<int>(i));
        l.price = progression.DefaultProductProfit().GetValueForLevel(entry.initialLevel) * l.priceScale;
        l.time = i < durations.size() ? durations[i].Value() : 0;
        f.lines.push_back(std::move(l));
    }
    if (anyField) {
        f.interval = anyField->customerInterval.BaseValue();
        f.speed = ActorSpeedOf(*anyField, true);
        f.employees = anyField->employeeCount.BaseValue();
        f.desks = DesksOf(*anyField);
    }
    f.tipProbability = progression.DefaultTipProbability().BaseValue();
    f.tipMultiplier = progression.DefaultTipMaxMultiplier().BaseValue();
    return f.Income();
}

}  // namespace

double Autoplayer::EstimatedIncome(const Tower& tower) {
    double total = 0;
    for (int i = 0; i < tower.FloorCount(); ++i)
        if (const Floor* floor = tower.GetFloor(i))
            if (const idle::PlayField* pf = floor->Playfield()) total += ModelOf(*pf).Income();
    return total;
}

// A money booster that returns at least twice its price is saved up for when it costs no more than
// this many seconds of income.
constexpr double kBoosterSavingSeconds = 120;

void Autoplayer::Act() {
    GameManager* gm = Lazy::gameManager;
    Tower* tower = gm ? gm->currentTower.Get() : nullptr;
    if (!tower || (_hands && _hands->Busy())) return;
    _work->current = false;  // the frames since the last round changed the tower
    // Money earned while away first: it is there to be taken.
    if (gm->away.HasOffer()) gm->CollectAwayEarnings(1);
    TapTips(*tower);
    if (_hands) _hands->RaisePlayerLevel();
    // A booster that pays for itself comes before the purchases, which would spend its price.
    BoosterService* boosters = gm->boosters.Get();
    if (boosters && UseBoosters(*tower, *boosters)) return;  // saving up for one
    // Several purchases in one second when money allows; bounded so that a bug cannot spin.
    for (int i = 0; i < 200 && !(_hands && _hands->Busy()) && BuyBest(*tower); ++i) {
    }
    if (_hands && !_hands->Busy()) _hands->EndRound();
}

namespace {

std::vector<FloorModel> ModelsOf(const Tower& tower) {
    std::vector<FloorModel> models;
    for (int i = 0; i < tower.FloorCount(); ++i)
        if (const Floor* floor = tower.GetFloor(i))
            if (const idle::PlayField* pf = floor->Playfield()) models.push_back(ModelOf(*pf));
    return models;
}

// What `offer` adds to the floors of `models`, whose incomes are `incomes`; `scratch` holds each
// boosted floor in turn.
double BoosterGainOver(std::span<const FloorModel> models, std::span<const double> incomes, const BoosterUpgrade& offer,
                       FloorModel& scratch) {
    if (!offer.pickRandomSupply) {
        double gain = 0;
        for (std::size_t i = 0; i < models.size(); ++i) {
            scratch = models[i];
            for (const EffectPtr& e : offer.Effects())
                if (e) scratch.Apply(*e);
            gain += scratch.Income() - incomes[i];
        }
        return gain;
    }
    // One open line, drawn at random: what it gains on average.
    double sum = 0;
    int lines = 0;
    for (std::size_t i = 0; i < models.size(); ++i) {
        const FloorModel& now = models[i];
        for (std::size_t k = 0; k < now.lines.size(); ++k) {
            if (!now.lines[k].open) continue;
            scratch = now;
            for (const EffectPtr& e : offer.Effects())
                if (e) scratch.Apply(*e, &scratch.lines[k]);
            sum += scratch.Income() - incomes[i];
            ++lines;
        }
    }
    return lines > 0 ? sum / lines : 0;
}

}  // namespace

double Autoplayer::BoosterGain(const Tower& tower, const BoosterUpgrade& offer) {
    const std::vector<FloorModel> models = ModelsOf(tower);
    std::vector<double> incomes;
    for (const FloorModel& f : models) incomes.push_back(f.Income());
    FloorModel scratch;
    return BoosterGainOver(models, incomes, offer, scratch);
}

namespace {

bool UseBoosterDirectly(BoosterService& service, const BoosterUpgrade& offer) {
    if (!offer.rewarded) return service.Purchase(offer) != nullptr;
    service.WatchRewarded(offer);
    return true;
}

}  // namespace

bool IPlayerHands::UseBooster(BoosterService& service, const BoosterUpgrade& offer) { return UseBoosterDirectly(service, offer); }

bool Autoplayer::UseBooster(BoosterService& service, const BoosterUpgrade& offer) {
    return _hands ? _hands->UseBooster(service, offer) : UseBoosterDirectly(service, offer);
}

bool Autoplayer::UseBoosters(Tower& tower, BoosterService& boosters) {
    bool saving = false;
    // The floors as they are, for every offer weighed until one is used (which changes them).
    Workspace& w = *_work;
    w.Take(tower);
    const double income = w.Income();
    for (const BoosterUpgrade& offer : boosters.Offers()) {
        // One run of each at a time: a stack bought every second would pay for the same minutes
        // over and over.
        if (boosters.ActiveBooster(offer.Id())) continue;
        const BoosterRefusal refusal = boosters.CanActivate(offer);
        if (offer.rewarded) {
            if (refusal == BoosterRefusal::None) {
                UseBooster(boosters, offer);  // off cooldown: free
                w.current = false;
            }
            continue;
        }
        if (refusal != BoosterRefusal::None && refusal != BoosterRefusal::NotEnoughMoney) continue;
        // A money booster is worth it when what it adds over its duration beats its price; worth
        // saving up for when it returns at least twice that and costs a short while of income.
        const double price = boosters.PriceOf(offer);
        if (!w.current) w.Take(tower);
        const double returns =
            BoosterGainOver(std::span<const FloorModel>(w.models.data(), w.Floors()), w.incomes, offer, w.scratch) * offer.duration;
        if (!(returns > price)) continue;
        if (refusal == BoosterRefusal::None) {
            UseBooster(boosters, offer);
            w.current = false;
        } else if (returns >= 2 * price && price <= kBoosterSavingSeconds * income) {
            saving = true;
        }
    }
    return saving;
}

void Autoplayer::TapTips(Tower& tower) {
    for (int i = 0; i < tower.FloorCount(); ++i) {
        idle::PlayField* pf = tower.GetFloor(i) ? tower.GetFloor(i)->Playfield() : nullptr;
        if (!pf) continue;
        for (const auto& spot : pf->TipCells()) {
            idle::SimpleCollectible* tip = spot ? spot->CurrentTip() : nullptr;
            // A tip can be tapped once it has landed: its collider is on from then.
            if (!tip || tip->IsCollected() || !tip->Collider() || !tip->Collider()->enabled()) continue;
            if (_hands ? _hands->TapTip(*tip) : PlayerActions::TapTip(*tip)) ++_counts.tipsTapped;
        }
    }
}

bool Autoplayer::BuyBest(Tower& tower) {
    const GameProgressionConfig& progression = Lazy::progressionConfig();
    Workspace& w = *_work;
    // The boosters' round may have left the floors taken as they still are.
    if (!w.current) w.Take(tower);
    w.current = false;  // a purchase below changes them
    const std::vector<idle::PlayField*>& fields = w.fields;
    const double income = w.Income();

    // Income gained per unit of cost, counting how long the cost takes to earn: of two purchases
    // A and B, buying A first reaches both sooner exactly when cost/gain + cost/income is smaller
    // for A. So a cheap purchase that pays back while saving for a dear one comes first, and the
    // player saves up only for what is worth the wait. The purchases are weighed in a fixed order
    // and the first of equal times wins.
    const double earning = std::max(income, 1e-9);
    Candidate best;
    bool found = false;
    double bestTime = std::numeric_limits<double>::infinity();
    auto weigh = [&](const Candidate& c) {
        if (!(c.gain > 0)) return;
        const double time = c.cost <= 0 ? 0 : c.cost / c.gain + c.cost / earning;
        if (time < bestTime) {
            bestTime = time;
            best = c;
            found = true;
        }
    };
    // A purchase whose cost alone takes as long to earn as the best one so far cannot come before
    // it (its time is that plus cost/gain, and a tie goes to the earlier): its gain, the dear
    // part of weighing it, need not be worked out.
    auto outweighed = [&](double cost) { return cost > 0 && cost / earning >= bestTime; };

    for (std::size_t i = 0; i < fields.size(); ++i) {
        idle::PlayField* pf = fields[i];
        const FloorModel& now = w.models[i];
        const double floorIncome = w.incomes[i];
        const auto& lines = pf->ProductContainers();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            idle::ProductContainer* line = lines[k].get();
            if (line->IsMaxed()) continue;
            const int zone = static_cast<int>(k);
            Candidate level;
            level.kind = Candidate::Kind::Level;
            level.line = line;
            level.zone = zone;
            const double levelCost = line->GetUpgradeCost();
            level.cost = level.price = levelCost;
            if (!outweighed(level.cost)) {
                const double raised = IncomeRaised(w, i, k, *line, line->Level() + 1);
                level.gain = raised - income;
                weigh(level);
            }
            // The levels up to the next milestone, weighed as one purchase: a level just before a
            // milestone earns little on its own, the milestone a lot. Its first level is bought.
            const idle::MilestoneEntry* next = line->NextMilestone(line->Level() + 1);
            if (next && next->Level() - line->Level() <= kMilestoneReach) {
                Candidate bundle = level;
                bundle.cost = CostUpTo(*line, next->Level(), now.lines[k].priceScale);
                if (!outweighed(bundle.cost)) {
                    const double reached = IncomeRaised(w, i, k, *line, next->Level());
                    bundle.gain = reached - income;
                    weigh(bundle);
                }
            }
        }
        if (floorIncome <= 0) continue;  // nothing sells yet: nothing to speed up
        if (!pf->HasManager() && progression.DefaultManagerEffects()) {
            Candidate manager;
            manager.kind = Candidate::Kind::Manager;
            manager.field = pf;
            manager.cost = manager.price = progression.ManagerPrice(pf->FloorIndex());
            if (!outweighed(manager.cost)) {
                FloorModel& hired = w.scratch;
                hired = now;
                hired.Apply(*progression.DefaultManagerEffects());
                manager.gain = hired.Income() - floorIncome;
                weigh(manager);
            }
        }
        for (const auto& upgrade : pf->AvailableUpgrades()) {
            const ProceduralUpgrade* u = upgrade.get();
            Candidate shop;
            shop.kind = Candidate::Kind::Upgrade;
            shop.field = pf;
            shop.upgrade = u;
            shop.cost = shop.price = u->Price();
            if (outweighed(shop.cost)) continue;
            FloorModel& bought = w.scratch;
            bought = now;
            for (const EffectPtr& e : u->Effects())
                if (e) bought.Apply(*e);
            shop.gain = bought.Income() - floorIncome;
            weigh(shop);
        }
    }

    Floor* slot = tower.EmptyFloor();
    if (slot && slot->gameObject()->activeInHierarchy() && !slot->Offers().empty() && !tower.TopReached()) {
        // The first floor is free and the only way to start earning.
        Candidate floor;
        floor.kind = Candidate::Kind::Floor;
        floor.tower = &tower;
        floor.cost = floor.price = tower.NextFloorPrice();
        if (!outweighed(floor.cost)) {
            const idle::PlayField* anyField = fields.empty() ? nullptr : fields[0];
            floor.gain = tower.FloorCount() == 0 ? std::numeric_limits<double>::infinity() : NewFloorIncome(tower, *slot, anyField);
            weigh(floor);
        }
    }

    if (!found || best.price > CurrentGame::money()) return false;
    return Buy(best);
}

bool Autoplayer::Buy(const Candidate& c) {
    IPlayerHands* hands = _hands;
    switch (c.kind) {
        case Candidate::Kind::Level:
            if (!(hands ? hands->BuyProductLevel(*c.line, c.zone) : PlayerActions::BuyProductLevel(*c.line, c.zone))) return false;
            ++_counts.levelsBought;
            return true;
        case Candidate::Kind::Manager:
            if (!(hands ? hands->HireManager(*c.field) : PlayerActions::HireManager(*c.field))) return false;
            ++_counts.managersHired;
            return true;
        case Candidate::Kind::Floor:
            if (!(hands ? hands->BuyNextFloor(*c.tower, 0) : PlayerActions::BuyNextFloor(*c.tower, 0))) return false;
            ++_counts.floorsBought;
            return true;
        case Candidate::Kind::Upgrade:
            if (!(hands ? hands->BuyUpgrade(*c.field, *c.upgrade) : PlayerActions::BuyUpgrade(*c.field, *c.upgrade))) return false;
            ++_counts.upgradesBought;
            return true;
    }
    return false;
}
