#pragma once
// A supply station of one product line. Dormant (hidden, its slot unregistered, so invisible to
// customers and employees) while the product is at level 0; active from level 1 on. It plays its
// animations when an employee arrives and when an item is ready, hands the item to the employee,
// and shows an upgrade marker while the player can afford the product's next level.
#include <cstdint>

#include "engine/Event.h"
#include "idle/ActionNode.h"
#include "idle/GridObject.h"

namespace Kavo::EffectsSystem {
struct Modifier;
}

namespace idle {

class IUpgradeIndicator;
class ProductContainer;

class GridObjectSupply : public GridObject {
public:
    engine::Ref<ActionNode> employeeSupplyActionNode;

    bool Active() const { return _activated; }
    // The play field's product line at this station's index.
    ProductContainer* GetProductContainer() const;
    // The marker shown above the station, or none.
    IUpgradeIndicator* CurrentIndicator() const;

    void Init(PlayField* pf, const GridObjectData& data) override;
    void Activate();
    void CheckUpgrades();
    void Hide(bool colliderEnabled) override;
    void Reveal() override;
    void OnDestroy() override;

private:
    friend class SupplyMarkerIndex;  // tells the station of the changes of money that concern it
    void OnProductLevelUp();
    void OnUpgradeCostModified(const Kavo::EffectsSystem::Modifier& modifier);
    void OnCurrencyChanged(double previous, double current);
    bool CanMakeMarker() const;  // the HUD is there to make upgrade markers
    void OnEmployeeArrived(Actor* actor);
    void OnSupplyCompleted(const ActionEventParams& params);

    bool _activated = false;
    engine::Ref<engine::Component> currentIndicator;  // a component implementing IUpgradeIndicator
    std::uint64_t _walletOrder = 0;                   // its place among the wallet's stations (0: none)
};

}  // namespace idle
