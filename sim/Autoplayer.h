#pragma once
// A player for headless runs. Once a simulated second it taps every tip waiting to be collected,
// then spends on whatever raises the tower's income the most per unit of cost (next floor,
// product levels, managers, upgrades), through the same operations the screens use.
//
// Income is estimated from the numbers that drive each floor (prices, production times, walking
// speed, customer interval, tips), the way its one service desk turns them into sales. A purchase
// is weighed by its gain per cost together with the time its cost takes to earn, so the player
// saves up for a dear purchase only when nothing cheaper would pay for itself in the meantime.
// Levels up to the next milestone are also weighed as one purchase. Before its purchases it uses
// the boosters: rewarded ones whenever they are off cooldown, money ones when they pay for
// themselves within their duration (saving up for one that returns twice its price and costs at
// most two minutes of income).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class BoosterService;
class BoosterUpgrade;
class Tower;
class ProceduralUpgrade;

namespace idle {
class PlayField;
class ProductContainer;
class SimpleCollectible;
}  // namespace idle

// How the autoplayer's choices reach the game. A game with screens passes hands that tap the
// stations and press the popups' buttons as a player does; some presses end frames later (a panel
// animates before its next button can be pressed), and while the hands are busy the autoplayer
// waits. Without hands the choices go straight to PlayerActions.
class IPlayerHands {
public:
    virtual ~IPlayerHands() = default;
    // Each returns whether the purchase was made or is under way.
    virtual bool BuyProductLevel(idle::ProductContainer& line, int zoneIndex) = 0;
    virtual bool HireManager(idle::PlayField& field) = 0;
    virtual bool BuyNextFloor(Tower& tower, int offerIndex) = 0;
    virtual bool BuyUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade) = 0;
    virtual bool TapTip(idle::SimpleCollectible& tip) = 0;
    // Takes the next player level when it is offered; whether it did.
    virtual bool RaisePlayerLevel() { return false; }
    // A press under way that waits for frames to pass.
    virtual bool Busy() const { return false; }
    // Called every frame while busy.
    virtual void Frame() {}
    // After a round of purchases: popups put away.
    virtual void EndRound() {}
    // A booster: a money offer bought, or a rewarded offer's video started (the booster follows
    // when it has been watched). Without screens, straight through the service.
    virtual bool UseBooster(BoosterService& service, const BoosterUpgrade& offer);
};

// What the income estimate takes from the shipped layout and designer data: walking lengths in
// cells measured on the floor layout (Layouts/FloorLayout0), the stacking configuration's flight of
// one item and the actors' base speed. The sim tests hold them against the layout and the data, so
// a change there that leaves them stale fails a test instead of quietly misleading the player.
struct AutoplayerLayoutFigures {
    static constexpr double deskSecondsPerOpenLine = 0.5;
    static constexpr double walkUnits = 7.0;              // a desk's round with one open product
    static constexpr double walkUnitsPerExtraLine = 1.0;  // the second station is a longer round trip
    static constexpr double betweenDesksWalkUnits = 7.0;
    static constexpr double stationWalkUnits = 5.0;    // from a desk to a station, on average
    static constexpr double itemFlightSeconds = 0.35;  // Data/StackingConfig "AnimDuration"
    static constexpr double defaultActorSpeed = 2.0;   // the actors' base "actorSpeed"
};

struct AutoplayCounts {
    std::int64_t floorsBought = 0;
    std::int64_t levelsBought = 0;
    std::int64_t managersHired = 0;
    std::int64_t upgradesBought = 0;
    std::int64_t tipsTapped = 0;
};

class Autoplayer {
public:
    // `hands` (kept, may be null) carry the choices out; it must outlive the autoplayer.
    explicit Autoplayer(IPlayerHands* hands = nullptr);
    ~Autoplayer();

    // Acts on the current game manager's tower; does nothing while there is none, or while the
    // hands are still busy with the last purchase.
    void Act();
    // Every frame: lets busy hands go on.
    void Frame() {
        if (_hands && _hands->Busy()) _hands->Frame();
    }
    // Taps every tip that has landed (the first thing Act does).
    void TapTips(Tower& tower);
    const AutoplayCounts& Counts() const { return _counts; }

    // Income per second the tower is estimated to make now (what the purchases are weighed by),
    // tips included: the player collects every one.
    static double EstimatedIncome(const Tower& tower);

    // Income per second a booster of `offer` would add now (for a random station's offer, what
    // one open line gains on average).
    static double BoosterGain(const Tower& tower, const BoosterUpgrade& offer);

private:
    struct Candidate;
    struct Workspace;
    // The tower's income with one line of floor `floorSlot` raised to `level`.
    static double IncomeRaised(Workspace& w, std::size_t floorSlot, std::size_t lineSlot, const idle::ProductContainer& line, int level);
    bool BuyBest(Tower& tower);
    bool Buy(const Candidate& candidate);
    // Watches every rewarded booster that is off cooldown, and buys every money booster that pays
    // for itself within its duration; one run of each at a time. True while it saves up for one
    // (then nothing else is bought).
    bool UseBoosters(Tower& tower, BoosterService& boosters);
    bool UseBooster(BoosterService& service, const BoosterUpgrade& offer);

    AutoplayCounts _counts;
    IPlayerHands* _hands = nullptr;
    std::unique_ptr<Workspace> _work;
};
