/*
 * Carries out the player's purchases and tip taps for whichever caller asks, reporting success as
 * a bool. The two purchases paid for here share one order: check that the action is possible,
 * spend the currency, then change the game and log the event. Floor and upgrade purchases are
 * passed on to the tower and the play field, which answer for them.
 */
#include "game/PlayerActions.h"

#include <string>

#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/Haptics.h"
#include "engine/Log.h"
#include "engine/physics/Collider.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/SimpleCollectible.h"
#include "sdk/KavoCore.h"
#include "sdk/VastrelEvent.h"

namespace PlayerActions {

bool BuyProductLevel(idle::ProductContainer& line, int zoneIndex) {
    GameManager* gm = Lazy::gameManager;
    if (!gm || line.IsMaxed()) return false;
    // Spending comes after the other checks because it takes the money; the cost is read before
    // IncrementLevel changes the level.
    if (!gm->SpendCurrency(line.GetUpgradeCost())) return false;
    engine::Haptics::Light();
    line.IncrementLevel();
    kavo::KavoCore::AnalyticsManager().LogEvent(
        {"ZoneUpgrade", 0.0f,
         kavo::KavoParameters{{"playerLevel", std::to_string(gm->currentGameData.levelNo)}, {"zoneIndex", std::to_string(zoneIndex)}}});
    return true;
}

bool HireManager(idle::PlayField& field) {
    GameManager* gm = Lazy::gameManager;
    if (!gm || field.HasManager()) return false;
    // Reached only with a game manager set, so progressionConfig() does not throw here.
    const double price = Lazy::progressionConfig().ManagerPrice(field.FloorIndex());
    engine::Log::Info("Button clicked!");
    if (!gm->SpendCurrency(price)) return false;
    field.CreateManager();
    kavo::VastrelEvent::LogEvent("manager_hired", {{"floor_index", static_cast<std::int32_t>(field.FloorIndex())}});
    return true;
}

bool BuyNextFloor(Tower& tower, int offerIndex) {
    Floor* slot = tower.EmptyFloor();
    // PurchaseFloor hides the slot until the new floor's unlock animation ends, so no second floor
    // can be bought through here meanwhile.
    if (!slot || !slot->gameObject()->activeInHierarchy()) return false;
    const auto& offers = slot->Offers();
    // With two offers only indexes 0 and 1 pass; an empty list refuses every index.
    if (offerIndex < 0 || offerIndex >= static_cast<int>(offers.size())) return false;
    return tower.PurchaseFloor(offers[static_cast<std::size_t>(offerIndex)]);
}

bool BuyUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade) { return field.PurchaseUpgrade(&upgrade); }

bool TapTip(idle::SimpleCollectible& tip) {
    // A tap finds a tip by its collider, which stays off while the tip flies in and settles.
    const engine::Collider* collider = tip.Collider();
    if (!collider || !collider->enabled() || !tip.Collect()) return false;
    engine::Haptics::Light();
    return true;
}

}  // namespace PlayerActions
