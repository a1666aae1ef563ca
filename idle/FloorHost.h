#pragma once
// What a floor needs from the running game above it: the wallet, the session's tallies, the
// configuration the game was started with and the screens' upgrade markers. The game manager
// implements it and the tower hands it to each play field at Init; floors and their actors reach
// the game only through it (call down, signal up), so the floor simulation knows nothing of the
// game layer and a test can stand in for the game with a small host of its own.
#include <glm/vec3.hpp>

#include <memory>

class GameProgressionConfig;
class FloorDictionary;

namespace idle {

class IUpgradeIndicatorSource;

class IFloorHost {
public:
    virtual ~IFloorHost() = default;

    // Pays `amount` in; `worldPosition` and `useAnim` place the "+$" feedback.
    virtual void EarnCurrency(double amount, glm::vec3 worldPosition, bool useAnim) = 0;
    // False, and nothing spent, when the wallet holds less than `amount`.
    virtual bool SpendCurrency(double amount) = 0;

    // The session's tallies (reports and the autoplayer read them; they are not saved).
    virtual void RecordSale() = 0;
    virtual void RecordTip() = 0;
    virtual void RecordUpgradeBought() = 0;

    // The progression the floors are priced by; null when the host has none.
    virtual std::shared_ptr<const GameProgressionConfig> Progression() const = 0;
    // The shops by id; throws std::logic_error when the host has none.
    virtual const ::FloorDictionary& ShopCatalogue() const = 0;

    // The HUD's maker of upgrade markers; null headless.
    virtual IUpgradeIndicatorSource* UpgradeIndicators() const = 0;
};

}  // namespace idle
