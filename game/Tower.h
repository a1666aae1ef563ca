#pragma once
// The player's tower: one floor per saved FloorData from the ground up, with the construction
// slot on top offering the next floor. Buying a floor pays its price, appends the record, builds
// the floor with its unlock animation and reports the level progress.
#include <memory>
#include <string>
#include <vector>

#include "economy/FixedStat.h"
#include "economy/IStatsHolder.h"
#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Prefab.h"

class Floor;
class FloorConfig;
class TowerData;
using FloorConfigPtr = std::shared_ptr<const FloorConfig>;

class Tower : public engine::Behaviour, public Kavo::EffectsSystem::IStatsHolder {
public:
    engine::Event<> NewFloorAdded;  // a floor record was appended; the floor is built next

    engine::PrefabPtr _floorTemplate;
    engine::Ref<Floor> _emptyFloor;
    Kavo::EffectsSystem::FixedStat _maxFloors{30};

    ~Tower() override;

    // Builds the tower from the saved record, which must outlive the tower (the game manager owns
    // both). Called once.
    void Init(TowerData& data);

    int FloorCount() const { return static_cast<int>(_floors.size()); }
    Floor* GetFloor(int index) const;
    Floor* EmptyFloor() const { return _emptyFloor.Get(); }
    int MaxFloors() const { return static_cast<int>(_maxFloors.Value()); }
    float CurrentHeight() const { return _currentHeight; }
    double NextFloorPrice() const;
    // The next floor's price is beyond the range of a double, so no floor can be bought any more:
    // the floor purchase panel shows that the top is reached.
    bool TopReached() const;
    std::vector<FloorConfigPtr> GetNextFloorOffers(int offerCount) const;
    // The configurations the offers are drawn from: the available ones less those of the highest
    // floors (`builtTopFirst` lists each built floor's configuration, top floor first), refilled
    // once when fewer than `offerCount` remain. A configuration may appear twice after a refill.
    static std::vector<FloorConfigPtr> OfferPool(const std::vector<FloorConfigPtr>& available,
                                                 const std::vector<const FloorConfig*>& builtTopFirst, int offerCount);
    Floor* AddNewFloor(const std::string& floorId);

    // The construction slot's purchase: false (and nothing changed) when the wallet is short, the
    // top is reached or the tower has its "max_floors".
    bool PurchaseFloor(const FloorConfigPtr& config);

    const Kavo::EffectsSystem::StatTable& StatMembers() const override;

private:
    Floor* CreateNextFloor(const std::shared_ptr<class FloorData>& floorData, bool updateEmptyFloor = true);
    void UpdateEmptyFloor();
    void BringBackEmptyFloor();

    std::vector<engine::Ref<Floor>> _floors;
    TowerData* _data = nullptr;
    float _currentHeight = 0;
    bool _registered = false;
    engine::EventToken _purchaseToken;
};
