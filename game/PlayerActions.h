#pragma once
// What the player can do to the running game, as the screens do it: the product level popup's buy
// and hire buttons, the construction slot's purchase, the upgrades popup's buy button and a tap on
// a waiting tip. Screens call these; so does the autoplayer of headless runs, so that both go
// through the very same operations.
class Tower;
class ProceduralUpgrade;

namespace idle {
class PlayField;
class ProductContainer;
class SimpleCollectible;
}  // namespace idle

namespace PlayerActions {

// One level of a product line for its upgrade cost ("ZoneUpgrade" with the player level and the
// station's index). False when the line is at its maximum level or the wallet is short.
bool BuyProductLevel(idle::ProductContainer& line, int zoneIndex);

// The floor's manager for its price ("manager_hired"). False when hired already or short.
bool HireManager(idle::PlayField& field);

// The first offer of the construction slot, for the next floor price.
bool BuyNextFloor(Tower& tower, int offerIndex = 0);

bool BuyUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade);

// A tap on a tip: collected once (false when it was collected already or is still flying).
bool TapTip(idle::SimpleCollectible& tip);

}  // namespace PlayerActions
