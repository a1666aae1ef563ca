#pragma once
// The progression's designer data: where it lives under assets/, its JSON format, the loader the
// game starts with and the check that `tower validate` runs.
//
// Files (resource names; the file is the name plus ".json"):
//   Progression/GameProgressionConfig   the one progression configuration
//   Progression/FloorDictionary         the shops that can be bought
//   Shops/<name>                        one file per shop type, listed by the dictionary
//   Progression/Boosters                the booster offers (optional file)
//   ProductDefinitions/<productId>      the products the shops sell (read through idle::ProductRepo)
//
// Every object rejects members it does not know, so a misspelt name is reported rather than
// silently left at its default. Members marked "optional" may be left out (or null).
//
// Progression/FloorDictionary.json
//   { "availableFloors": ["burger_bar", "coffee_corner", ...] }  // shop file names under Shops/
//
// Shops/<name>.json
//   {
//     "id": "burger_bar",               // unique among the listed shops; saved as floorConfigId
//     "title": "Burger Bar",            // not empty
//     "icon": "shop_burger",            // optional sprite name
//     "environmentTemplate": "Env/BurgerBar",  // template name of the floor's decoration, not empty
//     "products": [                     // one or two entries, in product position order
//       { "product": "burger", "initialLevel": 1 },  // product id; initialLevel optional (0),
//       { "product": "fries" }                       //   0 to the last milestone's level
//     ]
//   }
//
// Progression/GameProgressionConfig.json
//   {
//     "defaultFirstFloor": "burger_bar",          // a listed shop's id
//     "defaultProductUpgradeCost": LevelStat,     // cost of the next level; base of every price
//     "defaultProductProfit": LevelStat,          // sale price of one product by level
//     "defaultProductDurations": [2.0, 4.5],      // production seconds by product position (>= 0)
//     "defaultTipMaxMultiplier": 3,               // number
//     "defaultTipProbability": 0.25,              // number in [0, 1]
//     "defaultProductMilestones": [Milestone, ...],  // at least one, levels strictly ascending
//     "upgradeTemplates": [Upgrade, ...],         // ids unique
//     "nextProductMultiplier": 20,                // optional (20), a number above 0
//     "nextFloorBaseProductLevel": 20,            // optional (20), >= 0
//     "nextFloorPriceScale": LevelStat,           // optional (1); factor of the next floor's
//                                                 //   price by floors owned, finite and > 0
//     "managerPriceIndices": { "x": 1, "y": 15 }, // x a product position, y a level >= 0
//     "defaultManagerEffects": Effect
//   }
//   LevelStat: {
//     "levels": [ { "level": 1, "value": 10 }, ... ],  // levels >= 0, strictly ascending
//     "maxLevel": 0,                                    // optional (0: unbounded)
//     "formula": "lastValue * 1.15 ^ (level - lastLevel)"  // optional; past the last point
//   }
//   Milestone: { "level": 25, "effects": [Effect, ...], "rewards": [ { "rewardType": "gems", "amount": 5 } ] }
//               (effects and rewards optional)
//   Upgrade: {
//     "id": "more_staff", "title": "More staff", "description": "...",  // description optional
//     "iconName": "staff",            // optional, under UpgradeIcons/
//     "effects": [Effect, ...],
//     "targetProduct": -1,            // optional (-1: whole floor); else a position every shop has
//     "productIndex": 0,              // optional (0): position whose multiplier prices it
//     "level": 10,                    // optional (0): cost table level that prices it
//     "price": 0                      // optional (0); floors reprice their copies anyway
//   }
//   Effect: {
//     "name": "Faster staff",         // optional
//     "condition": "burger",          // optional; a product id: only that product line accepts it
//     "forceGlobal": false,           // optional; milestones: apply to the whole tower
//     "modifiers": [ { "statId": "prod_time", "amount": 0.8, "type": "Multiplier" } ]
//   }                                 // type "Fixed" (adds) or "Multiplier"; statId a known stat id
//
// Progression/Boosters.json (optional)
//   { "rewardedUpgradeCooldown": 300 (optional seconds >= 0 between two upgrades bought after a
//     rewarded video),
//     "boosters": [ Upgrade members id, title, description, iconName, effects, price, plus
//                   "duration": 300 (optional, seconds > 0), "rewarded", "pickRandomSupply",
//                   "stackableDuration" (optional booleans, true),
//                   "priceIncomeSeconds" (optional, >= 0: the price is at least this many seconds of
//                   the tower's income), "cooldown" (optional seconds >= 0 between rewarded uses) ] }
//                   A money offer ("rewarded": false) needs a price or priceIncomeSeconds above 0.
//
// Product positions (shop products, upgrade target and price positions, the manager's x) must
// have a production duration; each problem is reported with its file, its JSON path and what is
// wrong, as "Shops/cafe.json: /products/2: product position 2 has no production duration ...".
#include "economy/FloorDictionary.h"
#include "economy/GameProgressionConfig.h"
#include "economy/ShopUpgrade.h"
#include "engine/Json.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// One problem of the designer data: where it is and what is wrong.
struct ConfigProblem {
    std::string file;     // relative to the assets folder, e.g. "Shops/cafe.json"
    std::string path;     // JSON pointer; "" is the whole file
    std::string message;  // what is wrong

    // "file: path: message", the form every data error of the game takes (engine::JsonError).
    std::string ToString() const;
    bool operator==(const ConfigProblem&) const = default;
};

// Thrown by the loader when the data has problems; what() lists all of them, one a line.
class ProgressionDataError : public std::runtime_error {
public:
    explicit ProgressionDataError(std::vector<ConfigProblem> problems);
    const std::vector<ConfigProblem>& Problems() const { return problems_; }

private:
    std::vector<ConfigProblem> problems_;
};

struct ProgressionAssets {
    std::shared_ptr<const FloorDictionary> floorDictionary;
    std::shared_ptr<const GameProgressionConfig> progressionConfig;
    std::vector<BoosterUpgrade> boosterOffers;  // empty without a boosters file
    float rewardedUpgradeCooldown = 0;          // seconds between two upgrades bought after a video
};

class ProgressionData {
public:
    static constexpr std::string_view ProgressionName = "Progression/GameProgressionConfig";
    static constexpr std::string_view FloorDictionaryName = "Progression/FloorDictionary";
    static constexpr std::string_view ShopFolder = "Shops";
    static constexpr std::string_view BoostersName = "Progression/Boosters";
    static constexpr std::string_view ProductFolder = "ProductDefinitions";

    // How a product id becomes its definition. Throws (any std::exception) when there is none;
    // the message becomes the problem's text.
    using ProductResolver = std::function<idle::ProductDefinitionPtr(std::string_view productId)>;

    // Loads everything from the game's resources, products through idle::ProductRepo (the
    // loaded definitions themselves, shared by every shop that names them). Throws
    // ProgressionDataError listing every problem found.
    static ProgressionAssets Load();
    static ProgressionAssets Load(const ProductResolver& products);

    // Reads the progression configuration from a JSON document that is already in memory (used for
    // remote overrides); `file` names it in problems, `floors` resolves "defaultFirstFloor".
    // Throws ProgressionDataError listing every problem found.
    static std::shared_ptr<const GameProgressionConfig> ReadProgression(const engine::Json& document, const std::string& file,
                                                                        const FloorDictionary& floors);

    // The check alone: every problem of the progression data (dictionary, shops, progression,
    // boosters, the products they name) in an assets folder; empty when the data is sound.
    // Reads the folder through the game's resources, which point at it during the call; product
    // files are read without filling idle::ProductRepo.
    static std::vector<ConfigProblem> Validate(const std::filesystem::path& assetsRoot);
    // The same check on the current resources folder.
    static std::vector<ConfigProblem> Validate();
};
