/*
 * Builds the tower's floors from saved records and sells new ones, keeping the construction slot
 * on top. Loading and buying both go through CreateNextFloor, which stacks a floor at
 * _currentHeight and raises that height; loading refreshes the slot once at the end, buying after
 * the new floor. A purchase pays, appends a record, builds the floor, hides the slot during the
 * unlock animation and then drops it back in. Prices and offers are worked out from the floors in
 * _floors, so a floor must be listed there before the slot is refreshed.
 */
#include "game/Tower.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "economy/EffectsSystem.h"
#include "economy/FloorConfig.h"
#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "idle/PlayField.h"
#include "sdk/VastrelEvent.h"

using Kavo::EffectsSystem::EffectsSystem;

Tower::~Tower() = default;

// One table serves every tower: it is built on the first call and refers to the member, not to one
// tower's value.
const Kavo::EffectsSystem::StatTable& Tower::StatMembers() const {
    static const Kavo::EffectsSystem::StatTable table("Tower",
                                                      {Kavo::EffectsSystem::StatMember("_maxFloors", &Tower::_maxFloors, "max_floors")});
    return table;
}

void Tower::Init(TowerData& data) {
    if (!_registered) {
        EffectsSystem::RegisterContext(*this, nullptr, true);
        _registered = true;
    }
    _currentHeight = 0;
    _data = &data;
    // Gameplay events carry the player's level: the number of floors bought.
    engine::Ref<Tower> self(this);
    // The provider reads the count whenever it is asked, and holds a Ref rather than this, so it
    // answers 0 once the tower is gone.
    kavo::VastrelEvent::SetLevelProvider([self] { return self ? self->FloorCount() : 0; });
    _floors.clear();
    // The construction slot is placed and offered once the saved floors stand, not after each
    // (its offers look at every floor below).
    for (const auto& floorData : data.floorData) CreateNextFloor(floorData, false);
    UpdateEmptyFloor();
    if (Floor* slot = EmptyFloor())
        _purchaseToken = slot->PurchaseFloorClicked.Add([this](const FloorConfigPtr& config) { PurchaseFloor(config); });

    GameManager* gm = Lazy::gameManager;
    if (gm && gm->hooks.upgradesPopup) gm->hooks.upgradesPopup->Init(*this);
    // A saved tower opens on its top floor and the construction slot.
    if (!_floors.empty() && gm && gm->hooks.camera) gm->hooks.camera->SetCameraHeight(gm->hooks.camera->UpperLimit());
}

Floor* Tower::GetFloor(int index) const {
    if (index < 0 || index >= FloorCount()) return nullptr;
    return _floors[static_cast<std::size_t>(index)].Get();
}

double Tower::NextFloorPrice() const { return Lazy::progressionConfig().NextFloorPrice(FloorCount()); }

// Tests the price alone; the "max_floors" limit is checked separately in PurchaseFloor.
bool Tower::TopReached() const { return !GameManager::IsPayable(NextFloorPrice()); }

// An empty tower gets one fixed offer, the default first shop, whatever offerCount says. Later
// offers are drawn at random from OfferPool, and there may be fewer than asked for if the pool
// runs out.
std::vector<FloorConfigPtr> Tower::GetNextFloorOffers(int offerCount) const {
    const GameProgressionConfig& progression = Lazy::progressionConfig();
    if (_floors.empty()) return {progression.DefaultFirstFloor()};

    std::vector<const FloorConfig*> built;
    // Walks from the top floor down, the order OfferPool expects.
    for (int i = FloorCount() - 1; i >= 0; --i) built.push_back(GetFloor(i) ? GetFloor(i)->Config() : nullptr);
    std::vector<FloorConfigPtr> pool = OfferPool(Lazy::floorDictionary().AvailableFloors(), built, offerCount);

    std::vector<FloorConfigPtr> offers;
    for (int i = 0; i < offerCount && !pool.empty(); ++i) {
        const int pick = engine::Random::Range(0, static_cast<int>(pool.size()));
        offers.push_back(pool[static_cast<std::size_t>(pick)]);
        // A drawn entry leaves the pool, so the same shop can be offered twice only if the pool
        // held it twice.
        pool.erase(pool.begin() + pick);
    }
    return offers;
}

// Keeps recently built shops out of the offers. With A, B, C, D available and D, C on top, A and B
// remain, enough for two offers. With D, C, B, A built the pool is empty, so all four are put back
// and only the top 4 / 2 = 2 floors, D and C, are removed again.
std::vector<FloorConfigPtr> Tower::OfferPool(const std::vector<FloorConfigPtr>& available,
                                             const std::vector<const FloorConfig*>& builtTopFirst, int offerCount) {
    std::vector<FloorConfigPtr> pool(available.begin(), available.end());
    // Takes out the configurations of the `count` highest floors, one occurrence each.
    auto removeTopFloors = [&](std::size_t count) {
        for (std::size_t i = 0; i < builtTopFirst.size() && i < count; ++i) {
            // Matches by pointer, so built floors must share the configuration objects of the
            // available list. A shop no longer in the pool, such as one built twice, is skipped.
            const auto it = std::find_if(pool.begin(), pool.end(), [&](const FloorConfigPtr& c) { return c.get() == builtTopFirst[i]; });
            if (it != pool.end()) pool.erase(it);
        }
    };
    removeTopFloors(std::min(available.size(), builtTopFirst.size()));
    if (static_cast<int>(pool.size()) < offerCount) {
        // Added to what is left rather than replacing it: with only A left, the pool becomes A, A,
        // B, C, D before the second removal.
        pool.insert(pool.end(), available.begin(), available.end());
        removeTopFloors(available.size() / 2);
    }
    return pool;
}

Floor* Tower::AddNewFloor(const std::string& floorId) {
    auto record = std::make_shared<FloorData>(floorId);
    _data->floorData.push_back(record);
    // Listeners run between record and floor, so FloorCount() does not include the new floor yet.
    NewFloorAdded.Invoke();
    return CreateNextFloor(record);
}

Floor* Tower::CreateNextFloor(const std::shared_ptr<FloorData>& floorData, bool updateEmptyFloor) {
    engine::GameObject* go = engine::Instantiate(_floorTemplate, transform());
    go->transform()->SetLocalPosition({0.0f, _currentHeight, 0.0f});
    Floor* floor = go->GetComponent<Floor>();
    // The next floor starts where this one ends: floors 3 high stand at 0, 3 and 6, and the slot
    // at 9.
    _currentHeight += floor->Height();
    GameManager* gm = Lazy::gameManager;
    // Read before the floor is added, so the ground floor has index 0.
    const int index = FloorCount();
    _floors.emplace_back(floor);
    if (idle::PlayField* pf = floor->Playfield()) {
        if (!gm) throw std::logic_error("Tower: a floor cannot be set up without a game manager");
        pf->Init(*gm, this, gm->GetFloorLayout(0), floorData, index);
    }
    // Has to follow the additions to _floors and _currentHeight, which set the slot's price,
    // offers and position.
    if (updateEmptyFloor) UpdateEmptyFloor();
    if (gm && gm->hooks.camera) gm->hooks.camera->SetUpperLimitFromTop(_currentHeight);
    return floor;
}

void Tower::UpdateEmptyFloor() {
    Floor* slot = EmptyFloor();
    if (!slot) return;
    // A floor bought while the slot still drops back onto the tower: that drop aims at the old
    // top and would carry the slot back down there.
    engine::KillTweens(slot->transform());
    slot->transform()->SetLocalPosition({0.0f, _currentHeight, 0.0f});
    auto offers = GetNextFloorOffers(2);
    std::string titles;
    for (const auto& offer : offers) titles += (titles.empty() ? "" : ", ") + offer->Title();
    engine::Log::Info("[OFFERS] {0}", titles);
    // Read once so that the slot and the purchase panel show the same price.
    const double price = NextFloorPrice();
    slot->SetOffers(offers, price);
    GameManager* gm = Lazy::gameManager;
    if (gm && gm->hooks.purchasePanel) gm->hooks.purchasePanel->SetOffers(*slot, slot->Offers(), price);
}

// Spending is the last test in the condition, so a purchase refused for any other reason costs
// nothing.
bool Tower::PurchaseFloor(const FloorConfigPtr& config) {
    GameManager* gm = Lazy::gameManager;
    // A tower at its "max_floors", or a price past what a double holds, sells no more floors.
    if (!config || !gm || FloorCount() >= MaxFloors() || TopReached() || !gm->SpendCurrency(NextFloorPrice())) return false;
    // config may refer into the slot's own offer list, which this call replaces when it refreshes
    // the slot, so config must not be read afterwards.
    Floor* floor = AddNewFloor(config->Id());
    if (Floor* slot = EmptyFloor()) slot->gameObject()->SetActive(false);
    engine::Haptics::Medium();
    if (floor) {
        // The animation ends later, when the tower may be gone; the Ref lets the callback notice
        // that.
        engine::Ref<Tower> self(this);
        floor->PlayUnlockAnimation([self] {
            if (Tower* t = self.Get()) t->BringBackEmptyFloor();
        });
    }
    const int n = static_cast<int>(_data->floorData.size());
    // The first floor has no level before it; buying the second makes n = 2 and completes level 1.
    if (n > 1) {
        engine::Log::Info("[EVENTS] Level Completed {0}", n - 1);
        kavo::VastrelEvent::LevelCompleted(n - 1);
    }
    engine::Log::Info("[EVENTS] Level Started {0}", n - 1);
    kavo::VastrelEvent::LevelStarted(n);
    return true;
}

void Tower::BringBackEmptyFloor() {
    Floor* slot = EmptyFloor();
    if (!slot) return;
    engine::Transform& t = *slot->transform();
    // UpdateEmptyFloor has already put the slot on the new top, so its present position is the
    // landing point; it is lifted by 10 and falls back there.
    const glm::vec3 position = t.position();
    slot->gameObject()->SetActive(true);
    t.SetPosition(position + glm::vec3(0, 10, 0));
    engine::TweenPosition(&t, position, 0.5).SetDelay(0.35).SetEase(engine::Ease::OutBack);
}
