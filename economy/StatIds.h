#pragma once
// The ids by which effects address stats, with the holder that owns each. A modifier for any other
// id would reach no stat, so designer data naming one is refused.
#include <array>
#include <string_view>

namespace Kavo::EffectsSystem::StatIds {

inline constexpr std::string_view MaxFloors = "max_floors";                // tower
inline constexpr std::string_view EmployeeCount = "employee_count";        // play field
inline constexpr std::string_view CustomerInterval = "customer_interval";  // play field
inline constexpr std::string_view TipProbability = "tip_prob";             // play field
inline constexpr std::string_view TipRewardedMult = "tip_rewarded_mult";   // play field
inline constexpr std::string_view ProductionTime = "prod_time";            // product line
inline constexpr std::string_view UpgradeCost = "upgrade_cost";            // product line
inline constexpr std::string_view ProductPrice = "prod_price";             // product line
inline constexpr std::string_view ActorSpeed = "actorSpeed";               // every actor
inline constexpr std::string_view GreetTime = "greetTime";                 // employees
inline constexpr std::string_view AwayCap = "away_cap";                    // play field, seconds

inline constexpr std::array<std::string_view, 11> All = {
    MaxFloors,   EmployeeCount, CustomerInterval, TipProbability, TipRewardedMult, ProductionTime,
    UpgradeCost, ProductPrice,  ActorSpeed,       GreetTime,      AwayCap,
};

constexpr bool IsKnown(std::string_view id) {
    for (std::string_view known : All) {
        if (known == id) return true;
    }
    return false;
}

}  // namespace Kavo::EffectsSystem::StatIds
