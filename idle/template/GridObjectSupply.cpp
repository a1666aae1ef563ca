/*
 * Runs a supply station: it comes to life with its product's first level, hands finished items to
 * employees and keeps an upgrade marker in step with the wallet. Init either activates the station
 * or leaves it hidden until OnProductLevelUp sees a level above 0. Level changes lead straight to
 * CheckUpgrades, while money changes arrive through SupplyMarkerIndex, which asks only the
 * stations they may concern. The index relies on being told of each change of marker or cost, so
 * the methods here file the station again after either.
 */
#include "idle/template/GridObjectSupply.h"

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/render/Animator.h"
#include "records/CurrentGame.h"
#include "idle/FloorHost.h"
#include "idle/Actor.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/ScreenHooks.h"
#include "idle/items/Item.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackVisualizer.h"
#include "idle/template/SupplyMarkerIndex.h"

namespace idle {

// Looked up on each call from the field and the station's index, so callers must handle null when
// the field is gone or has no such line.
ProductContainer* GridObjectSupply::GetProductContainer() const {
    PlayField* field = ownerField.Get();
    return field ? field->GetContainer(index) : nullptr;
}

IUpgradeIndicator* GridObjectSupply::CurrentIndicator() const { return engine::ComponentAs<IUpgradeIndicator>(currentIndicator.Get()); }

void GridObjectSupply::Init(PlayField* pf, const GridObjectData& data) {
    _activated = false;
    // Set before Join, which files the station at once and needs the field to find the product
    // line and its cost.
    ownerField = pf;
    _data = data;
    SupplyMarkerIndex::Of(engine::Engine::Current()).Join(*this);
    employeeSupplyActionNode = GetComponentInChildren<ActionNode>(true);
    ProductContainer* line = GetProductContainer();
    // Every level change is rechecked: the wallet is charged before the level rises, so the
    // marker's check on the money change still saw the old level and price.
    if (line) {
        // Removing before adding keeps a repeated Init from subscribing the station twice.
        line->LevelUp.Remove(this, &GridObjectSupply::OnProductLevelUp);
        line->LevelUp.Add(this, &GridObjectSupply::OnProductLevelUp);
        // A modifier of the cost moves the station in the wallet's index, as a new level does.
        for (auto* event : {&line->upgradeCost.ModifierAdded, &line->upgradeCost.ModifierRemoved}) {
            event->Remove(this, &GridObjectSupply::OnUpgradeCostModified);
            event->Add(this, &GridObjectSupply::OnUpgradeCostModified);
        }
    }
    // A line at level 0 skips the base Init; _data is kept so that Activate can run it later.
    if (!line || line->Level() <= 0) {
        Hide(true);
    } else {
        Activate();
    }
    // Runs for a hidden station too, so the marker can show while the product is still at level 0.
    CheckUpgrades();
}

// The _activated check in OnProductLevelUp makes this run on the step from level 0 to 1 and not
// again at level 2, which would repeat the base Init and the subscriptions.
void GridObjectSupply::Activate() {
    _activated = true;
    GridObject::Init(ownerField.Get(), _data);
    if (ActionNode* slot = employeeSupplyActionNode.Get()) {
        slot->ActorArrived.Add(this, &GridObjectSupply::OnEmployeeArrived);
        slot->ActionCompleted.Add(this, &GridObjectSupply::OnSupplyCompleted);
        slot->isAvailable = true;
        // Employees match a station to an order by comparing this definition with the order's, so
        // without it the station would not be picked for its product.
        if (ProductContainer* line = GetProductContainer()) slot->productDefinition = line->productDefinition;
    }
    engine::Log::Info("ACTIVATED");
    Reveal();
}

void GridObjectSupply::Hide(bool colliderEnabled) {
    GridObject::Hide(colliderEnabled);
    engine::Log::Info("HIDDEN");
}

void GridObjectSupply::Reveal() { GridObject::Reveal(); }

void GridObjectSupply::OnProductLevelUp() {
    ProductContainer* line = GetProductContainer();
    if (line && line->Level() > 0 && !_activated) Activate();
    CheckUpgrades();
}

// Only moves the station to its new cost in the index; the marker itself follows on the next money
// change. If the cost falls from 100 to 50 with 60 in the wallet, that change finds the station
// under 50 and asks it.
void GridObjectSupply::OnUpgradeCostModified(const Kavo::EffectsSystem::Modifier& /*modifier*/) {
    if (auto* index = engine::Engine::Current().GetSystem<SupplyMarkerIndex>()) index->File(*this);
}

void GridObjectSupply::OnCurrencyChanged(double /*previous*/, double current) {
    // The wallet's index asks only the stations whose marker the change may concern; the full
    // check runs only when the marker would be made, kept or faded differently.
    const ProductContainer* line = GetProductContainer();
    // The cost itself is enough: at cost 100, a balance of 100 is affordable and 99 is not.
    const bool affordable = line && current >= line->GetUpgradeCost() && line->NextMilestone(line->Level()) != nullptr;
    // Goes on in two cases only: affordable with no marker yet and a HUD to make one, or not
    // affordable with a marker still up.
    if (affordable ? CurrentIndicator() != nullptr || !CanMakeMarker() : CurrentIndicator() == nullptr) return;
    CheckUpgrades();
}

// Without this test, a station with no HUD would run the full check on every money change that
// leaves its upgrade affordable, and never get a marker.
bool GridObjectSupply::CanMakeMarker() const {
    const PlayField* field = ownerField.Get();
    const IFloorHost* host = field ? field->Host() : nullptr;
    return host && host->UpgradeIndicators();
}

void GridObjectSupply::OnEmployeeArrived(Actor* /*actor*/) {
    if (engine::Animator* animator = gridObjectAnimator.Get()) animator->SetTrigger("ActionStartTrigger");
}

// The animation plays even when there is nobody to take the item.
void GridObjectSupply::OnSupplyCompleted(const ActionEventParams& params) {
    if (engine::Animator* animator = gridObjectAnimator.Get()) animator->SetTrigger("ActionCompleteTrigger");
    Actor* employee = params.originActor.Get();
    items::StackVisualizer* inventory = employee ? employee->inventoryVisualizer.Get() : nullptr;
    if (!inventory || !params.product) return;  // nobody to hand it to: no item leaves the pool
    items::Item* item = items::ItemPool::GetItem(params.product);
    inventory->AddItem(item, transform(), true, true, false);
}

void GridObjectSupply::CheckUpgrades() {
    ProductContainer* line = GetProductContainer();
    // With no next milestone the line counts as not affordable, whatever the balance, and a marker
    // still showing is faded.
    const bool affordable = line && line->NextMilestone(line->Level()) != nullptr && CurrentGame::money() >= line->GetUpgradeCost();
    if (affordable) {
        if (!CurrentIndicator()) {
            // The HUD makes the markers; without one (headless) there is nothing to show.
            const PlayField* field = ownerField.Get();
            IFloorHost* host = field ? field->Host() : nullptr;
            if (IUpgradeIndicatorSource* source = host ? host->UpgradeIndicators() : nullptr) {
                const glm::vec3 at = UITarget()->position();
                if (IUpgradeIndicator* marker = source->CreateUpgradeIndicator(at)) {
                    marker->SetActive(false);
                    marker->Show(at, 0);
                    currentIndicator = marker->Component();
                }
            }
        }
    } else {
        // The reference is dropped as the fade starts, so if the upgrade becomes affordable again
        // a new marker is made.
        if (IUpgradeIndicator* marker = CurrentIndicator()) marker->Fade(true);
        currentIndicator = {};
    }
    // Filing comes last because the index keeps marked and unmarked stations apart. A marker just
    // made at cost 100 must be on the marked side for a fall to 90 to reach it; the unmarked side
    // is searched only up to 90.
    if (auto* index = engine::Engine::Current().GetSystem<SupplyMarkerIndex>()) index->File(*this);
}

void GridObjectSupply::OnDestroy() {
    // Uses GetSystem rather than SupplyMarkerIndex::Of, which would create an index during
    // teardown if there were none.
    if (auto* index = engine::Engine::Current().GetSystem<SupplyMarkerIndex>()) index->Leave(*this);
    if (ProductContainer* line = GetProductContainer()) {
        line->LevelUp.Remove(this, &GridObjectSupply::OnProductLevelUp);
        line->upgradeCost.ModifierAdded.Remove(this, &GridObjectSupply::OnUpgradeCostModified);
        line->upgradeCost.ModifierRemoved.Remove(this, &GridObjectSupply::OnUpgradeCostModified);
    }
}

}  // namespace idle
