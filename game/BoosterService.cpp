/*
 * Starts, extends, ends and stores timed boosters whose effects are added to the tower or to one
 * product line. Purchase takes money and WatchRewarded a video; both check CanActivate and go
 * through Activate, which uses StartBooster for a fresh start, as Resume does for stored boosters.
 * _running holds what to take back and _tracker the end times, joined by booster id; the tracker's
 * finish event leads to OnBoosterFinished, which removes the effects. A separate path sells
 * upgrades at a reduced price after a video, with its own cooldown. The offers must be in place
 * before Init, since Resume matches stored ids against them.
 */
#include "game/BoosterService.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>

#include "economy/EffectsSystem.h"
#include "economy/StatIds.h"
#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Preferences.h"
#include "engine/Random.h"
#include "records/CurrentGame.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "economy/ShopUpgrade.h"
#include "idle/GridObject.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/template/GridObjectSupply.h"
#include "sdk/KavoCore.h"

namespace fx = Kavo::EffectsSystem;

namespace {

// ISO 8601 in UTC with the seven digits of the ticks, so that a stored time reads back exactly.
std::string ExactIso(const engine::DateTime& time) {
    std::string text = time.ToIso8601();  // "yyyy-MM-ddTHH:mm:ssZ"
    const std::int64_t fraction = time.ToUniversalTime().Ticks() % engine::TimeSpan::TicksPerSecond;
    text.insert(text.size() - 1, fmt::format(".{:07}", fraction));
    return text;
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

BoosterService::BoosterService() : _tracker(this) {
    _finishedToken = _tracker.BoosterFinished.Add([this](const BoosterData& data) { OnBoosterFinished(data); });
}

BoosterService::~BoosterService() = default;

void BoosterService::Init(Tower& tower) {
    // The tower is set first because Resume starts stored boosters, and those need it to find the
    // holder of their effects.
    _tower = engine::Ref<Tower>(&tower);
    Resume();
}

const BoosterUpgrade* BoosterService::FindOffer(std::string_view id) const {
    for (const BoosterUpgrade& offer : _offers)
        if (offer.Id() == id) return &offer;
    return nullptr;
}

const BoosterData* BoosterService::ActiveBooster(std::string_view id) const {
    const BoosterTracker::BoosterEntry* entry = _tracker.GetActiveBooster(std::string(id));
    return entry ? &entry->data : nullptr;
}

// Looks for a booster on the whole tower, not on one line, with a multiplier above 1 on the
// product price. Of several, the one ending last is returned; with none, both the result and the
// offer are null. The result points into the tracker's data, so ask again rather than keep it.
const BoosterData* BoosterService::RunningGlobalIncomeBoost(const BoosterUpgrade** offerOut) const {
    const BoosterData* best = nullptr;
    const BoosterUpgrade* bestOffer = nullptr;
    for (const auto& [id, running] : _running) {
        if (running.floor >= 0) continue;
        bool raisesIncome = false;
        for (const auto& effect : running.offer->Effects())
            for (const fx::Modifier& m : effect->Modifiers())
                raisesIncome |= m.statId == fx::StatIds::ProductPrice && m.type == fx::Modifier::Type::Multiplier && m.amount > 1;
        const BoosterData* data = ActiveBooster(id);
        if (!raisesIncome || !data) continue;
        if (!best || data->endTimestamp > best->endTimestamp) {
            best = data;
            bestOffer = running.offer;
        }
    }
    if (offerOut) *offerOut = bestOffer;
    return best;
}

// Estimates income from the present stats: per floor, the mean price of its open lines divided by
// the customer interval. Lines at 10 and 20 with an interval of 5 give 15 / 5 = 3 per second. A
// floor without an open line or with an interval of 0 adds nothing, which also avoids dividing by
// zero.
double BoosterService::IncomePerSecond(const Tower& tower) {
    double income = 0;
    for (int i = 0; i < tower.FloorCount(); ++i) {
        const Floor* floor = tower.GetFloor(i);
        const idle::PlayField* field = floor ? floor->Playfield() : nullptr;
        if (!field) continue;
        double sum = 0;
        int active = 0;
        for (const auto& line : field->ProductContainers()) {
            if (line->Level() <= 0) continue;
            sum += line->GetProductPrice();
            ++active;
        }
        const double interval = field->customerInterval.Value();
        if (active > 0 && interval > 0) income += sum / active / interval;
    }
    return std::isfinite(income) ? income : 0;
}

// The greater of the fixed price and some seconds' worth of current income, rounded up. A price of
// 100 with priceIncomeSeconds of 60 at 2.505 per second gives max(100, 150.3), so 151. Without a
// tower the fixed price stands alone.
double BoosterService::PriceOf(const BoosterUpgrade& offer) const {
    if (offer.rewarded) return 0;
    double price = offer.Price();
    if (offer.priceIncomeSeconds > 0 && _tower) price = std::max(price, offer.priceIncomeSeconds * IncomePerSecond(*_tower));
    return std::ceil(price);
}

engine::TimeSpan BoosterService::CooldownLeft(const BoosterUpgrade& offer) const {
    const auto it = _cooldownUntil.find(offer.Id());
    if (it == _cooldownUntil.end()) return engine::TimeSpan::Zero();
    const engine::TimeSpan left = it->second - engine::Clock::UtcNow();
    return left.Ticks() > 0 ? left : engine::TimeSpan::Zero();
}

// The first reason that applies is returned, so the order decides which message the player sees: a
// cooldown comes before a running booster, and the missing video last.
BoosterRefusal BoosterService::CanActivate(const BoosterUpgrade& offer) const {
    if (!FindOffer(offer.Id())) return BoosterRefusal::Unknown;
    if (offer.rewarded && CooldownLeft(offer).Ticks() > 0) return BoosterRefusal::CoolingDown;
    if (ActiveBooster(offer.Id()) && !offer.stackableDuration) return BoosterRefusal::Running;
    // Extending a running booster keeps its station, so an active one is needed just for a fresh
    // start.
    if (offer.pickRandomSupply && !ActiveBooster(offer.Id()) && !HasActiveStation()) return BoosterRefusal::NoStation;
    // Negated so that a NaN price is refused instead of passing as affordable.
    if (!offer.rewarded && !(PriceOf(offer) <= CurrentGame::money())) return BoosterRefusal::NotEnoughMoney;
    if (offer.rewarded && !kavo::KavoCore::AdManager().IsRewardedAvailable()) return BoosterRefusal::NoVideo;
    return BoosterRefusal::None;
}

std::string BoosterService::WarningText(const BoosterUpgrade& offer) const {
    switch (CanActivate(offer)) {
        case BoosterRefusal::None: return "";
        case BoosterRefusal::Unknown: return "This booster is not on offer";
        case BoosterRefusal::Running: return "Already running: wait until it ends";
        case BoosterRefusal::CoolingDown: {
            const engine::TimeSpan left = CooldownLeft(offer);
            // Taken from the total ticks, so whole days are not lost: 26 hours left show as
            // 26:00:00. Below one hour the hours are left out, and 125 s show as 02:05.
            const std::int64_t hours = left.Ticks() / engine::TimeSpan::TicksPerHour;
            return hours > 0 ? fmt::format("Next free booster in {}:{:02}:{:02}", hours, left.Minutes(), left.Seconds())
                             : fmt::format("Next free booster in {:02}:{:02}", left.Minutes(), left.Seconds());
        }
        case BoosterRefusal::NotEnoughMoney: return "Not enough money";
        case BoosterRefusal::NoStation: return "Open a product first";
        case BoosterRefusal::NoVideo: return "No video available right now";
    }
    return "";
}

const BoosterData* BoosterService::Purchase(const BoosterUpgrade& offer) {
    // Rewarded offers must be kept out here: PriceOf gives 0 for them, so they would start without
    // a video.
    if (offer.rewarded || CanActivate(offer) != BoosterRefusal::None) return nullptr;
    GameManager* gm = Lazy::gameManager;
    const double price = PriceOf(offer);
    if (!gm || !gm->SpendCurrency(price)) return nullptr;
    return Activate(offer);
}

void BoosterService::WatchRewarded(const BoosterUpgrade& offer, std::function<void(bool)> done) {
    if (!offer.rewarded || CanActivate(offer) != BoosterRefusal::None) {
        if (done) done(false);
        return;
    }
    // The video may end after this service is gone, or after the offers changed: look both up again.
    engine::Ref<BoosterService> self(this);
    const std::string id = offer.Id();
    kavo::KavoCore::AdManager().ShowRewardedVideo("booster_" + id, [self, id, done](bool success) {
        BoosterService* service = self.Get();
        const BoosterUpgrade* watched = service ? service->FindOffer(id) : nullptr;
        const BoosterData* started = nullptr;
        // Watched through: the reward is the player's, even if the cooldown or a stack rule
        // changed meanwhile; only a booster that cannot run at all is lost.
        if (success && watched) {
            started = service->Activate(*watched);
            // The cooldown runs from the end of the video, and just when the booster really
            // started, so a failed start costs no waiting time.
            if (started && watched->cooldown > 0) service->_cooldownUntil[id] = engine::Clock::UtcNow().AddSeconds(watched->cooldown);
            // Activate has already announced a change, but before the cooldown was set; this
            // second one lets listeners see it.
            if (started) service->Changed();
        }
        if (done) done(started != nullptr);
    });
}

// Starts the booster or, when it already runs and its duration stacks, extends it. Price, cooldown
// and video are not looked at here: callers settle those first.
const BoosterData* BoosterService::Activate(const BoosterUpgrade& offer) {
    if (!_tower) return nullptr;
    const engine::DateTime now = engine::Clock::UtcNow();
    if (BoosterTracker::BoosterEntry* entry = _tracker.GetActiveBooster(offer.Id())) {
        if (!offer.stackableDuration) return nullptr;
        // Added to the old end, not to now, so the time left is kept: a 600 s booster ending at
        // 10:05 then ends at 10:15. The effects stay in place and are not added a second time.
        entry->data.SetEndTime(entry->data.EndTime().AddSeconds(offer.duration));
        ++_activations[offer.Id()];
        const Running& running = _running.at(offer.Id());
        BoosterApplied(entry->data, *running.offer, ResolveHolder(running));
        Changed();
        return ActiveBooster(offer.Id());
    }
    // -1 for both stands for the whole tower; a booster for a random station gets a floor and a
    // line instead.
    int floor = -1, product = -1;
    if (offer.pickRandomSupply) {
        const auto station = PickStation();
        if (!station) return nullptr;
        std::tie(floor, product) = *station;
    }
    const BoosterData* data = StartBooster(offer, now.AddSeconds(offer.duration), floor, product);
    if (data) ++_activations[offer.Id()];
    return data;
}

const BoosterData* BoosterService::StartBooster(const BoosterUpgrade& offer, engine::DateTime end, int floor, int product) {
    // Running keeps this pointer while the booster lasts, so it must point to the service's own
    // offer and not to the argument, which may be another object with the same id.
    const BoosterUpgrade* own = FindOffer(offer.Id());
    if (!own) return nullptr;
    Running running;
    running.offer = own;
    running.floor = floor;
    running.product = product;
    // Resolved before anything is changed, so a line or tower that is gone leaves no half-started
    // booster behind.
    Holder* holder = ResolveHolder(running);
    if (!holder) return nullptr;
    // Copies of the offer's effects (sharing its modifier lists): objects of this activation alone,
    // so taking them back cannot touch anything else.
    for (const auto& effect : own->Effects()) running.effects.push_back(std::make_shared<fx::Effect>(*effect));
    for (const auto& effect : running.effects) fx::EffectsSystem::AddEffect(effect, holder);

    BoosterData data;
    data.id = own->Id();
    data.SetEndTime(end.WithKind(engine::DateTimeKind::Utc));
    // Must come before AddTracker, as OnBoosterFinished looks up a booster that ends inside it in
    // _running.
    _running[data.id] = std::move(running);
    // An end already past finishes inside AddTracker, which takes the effects back at once.
    _tracker.AddTracker(data);
    // Announced once tracked, so that listeners asking what runs find it.
    if (const BoosterData* tracked = ActiveBooster(data.id)) BoosterApplied(*tracked, *own, holder);
    Changed();
    return ActiveBooster(data.id);
}

// Takes back what StartBooster added. An id without an entry is ignored, which covers a finish
// reported after OnDestroy emptied the map.
void BoosterService::OnBoosterFinished(const BoosterData& data) {
    const auto it = _running.find(data.id);
    if (it == _running.end()) return;
    Running running = std::move(it->second);
    // Taken out before the events, so a listener that calls RunningGlobalIncomeBoost does not get
    // this booster.
    _running.erase(it);
    Holder* holder = ResolveHolder(running);
    if (holder)
        for (const auto& effect : running.effects) fx::EffectsSystem::RemoveEffect(effect, holder);
    // Announced even when the line or tower is gone; the holder is then null and listeners must
    // expect that.
    BoosterEnded(data, *running.offer, holder);
    Changed();
}

// Looked up by index at each use instead of storing a pointer, since the tower or a floor may go
// while a booster runs. A negative floor means the tower itself; null means that the target does
// not exist.
fx::IStatsHolder* BoosterService::ResolveHolder(const Running& running) const {
    Tower* tower = _tower.Get();
    if (!tower) return nullptr;
    if (running.floor < 0) return tower;
    idle::PlayField* field = PlayFieldAt(running.floor);
    return field ? field->GetContainer(running.product) : nullptr;
}

idle::PlayField* BoosterService::PlayFieldAt(int floor) const {
    Tower* tower = _tower.Get();
    if (!tower || floor < 0 || floor >= tower->FloorCount()) return nullptr;
    Floor* f = tower->GetFloor(floor);
    return f ? f->Playfield() : nullptr;
}

// Gathers the active supplies that have a product line as pairs of floor and line index, then
// draws one. A line with two active supplies is in the list twice. Without a tower the list stays
// empty and there is no result.
std::optional<std::pair<int, int>> BoosterService::PickStation() const {
    std::vector<std::pair<int, int>> stations;
    Tower* tower = _tower.Get();
    for (int i = 0; tower && i < tower->FloorCount(); ++i) {
        idle::PlayField* field = PlayFieldAt(i);
        if (!field) continue;
        for (const auto& object : field->GridObjects()) {
            const auto* supply = dynamic_cast<const idle::GridObjectSupply*>(object.Get());
            const idle::ProductContainer* line = supply ? supply->GetProductContainer() : nullptr;
            if (supply && supply->Active() && line) stations.emplace_back(i, line->Index());
        }
    }
    if (stations.empty()) return std::nullopt;
    return engine::GetRandom(stations);
}

bool BoosterService::HasActiveStation() const {
    Tower* tower = _tower.Get();
    for (int i = 0; tower && i < tower->FloorCount(); ++i) {
        idle::PlayField* field = PlayFieldAt(i);
        if (!field) continue;
        for (const auto& object : field->GridObjects()) {
            const auto* supply = dynamic_cast<const idle::GridObjectSupply*>(object.Get());
            if (supply && supply->Active()) return true;
        }
    }
    return false;
}

float BoosterService::RewardedPriceDivider() {
    constexpr float byDefault = 2;
    const float divider = kavo::KavoCore::RemoteConfigManager().GetFloat("RewardedPriceDivider", byDefault);
    // Zero, a negative or a non-number divider would make the price free, negative or unpayable.
    return std::isfinite(divider) && divider > 0 ? divider : byDefault;
}

// Not rounded, unlike PriceOf: a price of 75 at the default divider of 2 becomes 37.5.
double BoosterService::RewardedUpgradePrice(const ProceduralUpgrade& upgrade) { return upgrade.Price() / RewardedPriceDivider(); }

engine::TimeSpan BoosterService::UpgradeCooldownLeft() const {
    if (!_upgradeCooldownUntil) return engine::TimeSpan::Zero();
    const engine::TimeSpan left = *_upgradeCooldownUntil - engine::Clock::UtcNow();
    return left.Ticks() > 0 ? left : engine::TimeSpan::Zero();
}

// The reduced price must be affordable before the video starts, so the player does not watch one
// for an upgrade out of reach.
bool BoosterService::CanWatchForUpgrade(const ProceduralUpgrade& upgrade) const {
    return UpgradeCooldownLeft().Ticks() == 0 && RewardedUpgradePrice(upgrade) <= CurrentGame::money() &&
           kavo::KavoCore::AdManager().IsRewardedAvailable();
}

void BoosterService::WatchForUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade, std::function<void(bool)> done) {
    if (!CanWatchForUpgrade(upgrade)) {
        if (done) done(false);
        return;
    }
    // The popup may rebuild its rows meanwhile: the upgrade is found again by its id.
    engine::Ref<BoosterService> self(this);
    engine::Ref<idle::PlayField> where(&field);
    const std::string id = upgrade.Id();
    kavo::KavoCore::AdManager().ShowRewardedVideo("upgrade_" + id, [self, where, id, done](bool success) {
        BoosterService* service = self.Get();
        idle::PlayField* f = where.Get();
        bool bought = false;
        if (success && service && f) {
            for (const auto& offered : f->AvailableUpgrades()) {
                if (offered->Id() != id) continue;
                // The price is worked out from the upgrade as it is now, not as it was before the
                // video. PurchaseUpgrade can still refuse, and then neither the cooldown nor the
                // change event follows.
                bought = f->PurchaseUpgrade(offered.get(), RewardedUpgradePrice(*offered));
                break;
            }
            if (bought && service->_rewardedUpgradeCooldown > 0)
                service->_upgradeCooldownUntil = engine::Clock::UtcNow().AddSeconds(service->_rewardedUpgradeCooldown);
            if (bought) service->Changed();
        }
        if (done) done(bought);
    });
}

// Brings the stored keys in line with memory: the wanted entries are gathered first, then stale
// keys are deleted and the gathered ones written. End times are absolute, so boosters and
// cooldowns run on while the game is closed.
void BoosterService::Store() const {
    engine::PreferencesStore& store = engine::PlayerPrefs::Store();
    const engine::DateTime now = engine::Clock::UtcNow();
    std::map<std::string, std::string> values;
    for (const auto& [id, running] : _running) {
        const BoosterData* data = ActiveBooster(id);
        if (!data) continue;
        engine::Json record = {{"id", id}, {"end", ExactIso(data->EndTime())}};
        if (running.floor >= 0) {
            record["floor"] = running.floor;
            record["product"] = running.product;
        }
        values[std::string(ActiveKeyPrefix) + id] = record.dump();
    }
    for (const auto& [id, until] : _cooldownUntil)
        if (until > now) values[std::string(CooldownKeyPrefix) + id] = ExactIso(until);
    if (_upgradeCooldownUntil && *_upgradeCooldownUntil > now) values[std::string(UpgradeCooldownKey)] = ExactIso(*_upgradeCooldownUntil);
    for (const engine::PreferenceEntry& entry : store.All()) {
        // The store also holds keys of other parts of the game, so one is deleted just when it
        // bears a name of this service and has no value to be written.
        const bool ours =
            StartsWith(entry.key, ActiveKeyPrefix) || StartsWith(entry.key, CooldownKeyPrefix) || entry.key == UpgradeCooldownKey;
        if (ours && !values.contains(entry.key)) store.DeleteKey(entry.key);
    }
    for (const auto& [key, value] : values) store.SetString(key, value);
}

// Restores cooldowns and boosters whose time has not run out. Boosters go straight to
// StartBooster, so nothing is paid again and _activations is not raised.
void BoosterService::Resume() {
    if (!engine::PlayerPrefs::HasStore()) return;
    const engine::DateTime now = engine::Clock::UtcNow();
    for (const engine::PreferenceEntry& entry : engine::PlayerPrefs::Store().All()) {
        const std::string* text = std::get_if<std::string>(&entry.value);
        if (entry.key == UpgradeCooldownKey) {
            const auto until = text ? engine::DateTime::ParseIso8601(*text) : std::nullopt;
            if (until && *until > now) _upgradeCooldownUntil = *until;
            continue;
        }
        if (StartsWith(entry.key, CooldownKeyPrefix)) {
            const std::string id = entry.key.substr(CooldownKeyPrefix.size());
            const auto until = text ? engine::DateTime::ParseIso8601(*text) : std::nullopt;
            if (!until) engine::Log::Warning("[BOOSTER] Ignoring the unreadable cooldown under " + entry.key);
            else if (*until > now && FindOffer(id)) _cooldownUntil[id] = *until;
            continue;
        }
        if (!StartsWith(entry.key, ActiveKeyPrefix)) continue;
        // Caught per entry, so one unreadable record is logged and the others still resume.
        try {
            if (!text) throw std::runtime_error("not a text");
            const engine::Json document = engine::ParseJson(*text, entry.key);
            const engine::JsonReader r(document, entry.key);
            const std::string id = r.String("id");
            const auto end = engine::DateTime::ParseIso8601(r.String("end"));
            if (!end) r.Fail("end", "not a UTC time");
            if (*end <= now) continue;  // ran out while the game was closed
            const BoosterUpgrade* offer = FindOffer(id);
            if (!offer) {
                engine::Log::Warning("[BOOSTER] The stored booster " + id + " is no longer on offer");
                continue;
            }
            int floor = -1, product = -1;
            if (offer->pickRandomSupply) {
                floor = r.IntOr("floor", -1);
                product = r.IntOr("product", -1);
                idle::PlayField* field = PlayFieldAt(floor);
                // The same line again when it is still there; else another active station.
                if (!field || !field->GetContainer(product)) {
                    const auto station = PickStation();
                    if (!station) continue;
                    std::tie(floor, product) = *station;
                }
            }
            StartBooster(*offer, *end, floor, product);
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("[BOOSTER] Ignoring the unreadable booster under ") + entry.key + ": " + e.what());
        }
    }
}

void BoosterService::OnDestroy() {
    // Boosters end with their service: the stats go back to what they were.
    std::vector<std::string> ids;
    // The ids are copied because erasing entries while looping over the map itself would
    // invalidate the loop's iterator.
    for (const auto& [id, running] : _running) ids.push_back(id);
    for (const std::string& id : ids) {
        // No BoosterEnded or Changed is sent here. A save that should keep the boosters must come
        // before this, because Store deletes the stored ones once _running is empty.
        Running running = std::move(_running.at(id));
        _running.erase(id);
        if (Holder* holder = ResolveHolder(running))
            for (const auto& effect : running.effects) fx::EffectsSystem::RemoveEffect(effect, holder);
    }
}
