#pragma once
// The boosters of the running game: which offers exist (the designer data's list, in its order),
// what starting one does and when it ends.
//
// A started booster adds fresh copies of its offer's effects to one stats holder: the tower for a
// global offer (so every floor, line and actor below it, also those built while it runs), or the
// product line of one active supply station drawn at random for a `pickRandomSupply` offer. The
// tracker (engine::Clock time, checked once a second of real time) ends it, and the very effect
// objects are taken back, so the stats read as they did before. Activating an offer that runs
// already adds its duration when the offer is `stackableDuration`, and is refused otherwise.
//
// Money offers are paid from the wallet (their price keeps pace with the tower's income, see
// PriceOf); rewarded offers after the ad manager's rewarded video, then rest for their cooldown.
//
// The running boosters and the cooldowns are stored with the saved game (Store, inside the game
// manager's transaction), one preference key each, and resumed at the next start (Init) while
// their end time has not passed:
//   "booster-active-<id>"    {"id": "...", "end": "yyyy-MM-ddTHH:mm:ss.fffffffZ"[, "floor": f, "product": p]}
//   "booster-cooldown-<id>"  "yyyy-MM-ddTHH:mm:ss.fffffffZ", the end of the offer's cooldown
//   "rewarded-upgrade-cooldown"  the same for the upgrades bought after a video
//
// The upgrades popup's rewarded button goes through here too (WatchForUpgrade): after the video
// the upgrade is bought for its price divided by the remote "RewardedPriceDivider".
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "economy/Effect.h"
#include "economy/ShopUpgrade.h"
#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "records/BoosterData.h"
#include "game/BoosterTracker.h"

class ProceduralUpgrade;
class Tower;

namespace Kavo::EffectsSystem {
class IStatsHolder;
}
namespace idle {
class PlayField;
}

// Why an offer cannot be activated now.
enum class BoosterRefusal {
    None,            // it can
    Unknown,         // no offer with that id
    Running,         // it runs and does not stack
    CoolingDown,     // a rewarded offer used too recently
    NotEnoughMoney,  // a money offer the wallet cannot pay
    NoStation,       // a random-station offer with no active supply station
    NoVideo,         // the ad manager has no rewarded video ready
};

class BoosterService : public engine::Behaviour {
public:
    using Holder = Kavo::EffectsSystem::IStatsHolder;
    static constexpr std::string_view ActiveKeyPrefix = "booster-active-";
    static constexpr std::string_view CooldownKeyPrefix = "booster-cooldown-";
    static constexpr std::string_view UpgradeCooldownKey = "rewarded-upgrade-cooldown";

    // The offers, set by the scene's template before creation completes.
    std::vector<BoosterUpgrade> _offers;
    float _rewardedUpgradeCooldown = 0;  // seconds between two upgrades bought after a video

    // A booster was started, or a running one was given more time (data holds the new end); and a
    // booster ended, its effects taken back. The holder is the one its effects were added to.
    engine::Event<const BoosterData&, const BoosterUpgrade&, Holder*> BoosterApplied;
    engine::Event<const BoosterData&, const BoosterUpgrade&, Holder*> BoosterEnded;
    // Anything that changes what the offers show: a start, an end, a cooldown over.
    engine::Event<> Changed;

    BoosterService();
    ~BoosterService() override;

    // The tower the boosters act on; resumes the stored boosters and cooldowns. Called once the
    // tower is built.
    void Init(Tower& tower);

    const std::vector<BoosterUpgrade>& Offers() const { return _offers; }
    const BoosterUpgrade* FindOffer(std::string_view id) const;
    BoosterTracker& Tracker() { return _tracker; }

    // The running booster of an offer, or null.
    const BoosterData* ActiveBooster(std::string_view id) const;
    // The running global income boost (a global offer multiplying sale prices by more than 1;
    // the one ending last when several run), or null; and its offer.
    const BoosterData* RunningGlobalIncomeBoost(const BoosterUpgrade** offer = nullptr) const;

    // What a money offer costs now: its price, or `priceIncomeSeconds` of the tower's income when
    // that is more, rounded up to a whole amount. 0 for a rewarded offer.
    double PriceOf(const BoosterUpgrade& offer) const;
    // Income per second of the tower by its own numbers: on each floor, the mean sale price of its
    // active product lines once per customer interval.
    static double IncomePerSecond(const Tower& tower);

    // Whether the offer can be activated now, and a text for the player when it cannot.
    BoosterRefusal CanActivate(const BoosterUpgrade& offer) const;
    std::string WarningText(const BoosterUpgrade& offer) const;
    // Time left of a rewarded offer's cooldown (zero when none).
    engine::TimeSpan CooldownLeft(const BoosterUpgrade& offer) const;

    // A money offer: pays PriceOf from the wallet and activates. Null (nothing changed) when refused.
    const BoosterData* Purchase(const BoosterUpgrade& offer);
    // A rewarded offer: shows the rewarded video, and activates when it has been watched through;
    // `done` hears whether the booster started. Refused offers call `done(false)` at once.
    void WatchRewarded(const BoosterUpgrade& offer, std::function<void(bool started)> done = {});
    // Starts the offer, or adds its duration to its running booster, without any payment. Null
    // when it cannot run (running and not stackable, no active station).
    const BoosterData* Activate(const BoosterUpgrade& offer);

    // The rewarded upgrade: its price (the upgrade's divided by "RewardedPriceDivider", default 2;
    // a divider that is not a number above 0 counts as the default), whether it can be bought that
    // way now (off cooldown, a video ready, the wallet can pay), and the purchase itself: the
    // video, then the upgrade for that price. `done` hears whether it was bought.
    static float RewardedPriceDivider();
    static double RewardedUpgradePrice(const ProceduralUpgrade& upgrade);
    engine::TimeSpan UpgradeCooldownLeft() const;
    bool CanWatchForUpgrade(const ProceduralUpgrade& upgrade) const;
    void WatchForUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade, std::function<void(bool bought)> done = {});

    // Writes every running booster and cooldown under its key and deletes the keys of those that
    // are over. The caller holds the transaction that makes it land with the saved game.
    void Store() const;

    // How many times each offer was activated this session (starts and stacks), by id.
    const std::map<std::string, int>& Activations() const { return _activations; }

    void OnDestroy() override;

private:
    struct Running {
        const BoosterUpgrade* offer = nullptr;
        std::vector<Kavo::EffectsSystem::EffectPtr> effects;  // the copies added
        int floor = -1;                                       // the product line's floor and position; -1: the tower
        int product = -1;
    };

    Holder* ResolveHolder(const Running& running) const;
    idle::PlayField* PlayFieldAt(int floor) const;
    // Picks an active supply station's (floor, product); nothing when there is none.
    std::optional<std::pair<int, int>> PickStation() const;
    bool HasActiveStation() const;
    const BoosterData* StartBooster(const BoosterUpgrade& offer, engine::DateTime end, int floor, int product);
    void OnBoosterFinished(const BoosterData& data);
    void Resume();

    BoosterTracker _tracker;
    engine::Ref<Tower> _tower;
    std::map<std::string, Running> _running;
    std::map<std::string, engine::DateTime> _cooldownUntil;
    std::optional<engine::DateTime> _upgradeCooldownUntil;
    std::map<std::string, int> _activations;
    engine::EventToken _finishedToken;
};
