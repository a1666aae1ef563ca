#pragma once
// The upgrade records: what a floor offers to buy (ProceduralUpgrade, made per floor from the
// progression's templates) and the timed booster offers (BoosterUpgrade). Both carry the common
// ShopUpgrade part: an id, display texts, the effects that buying applies, a price and an icon.
#include "economy/Effect.h"

#include <string>
#include <vector>

namespace idle {
class ProductDefinitionSS;
}

class ShopUpgrade {
public:
    using EffectList = std::vector<Kavo::EffectsSystem::EffectPtr>;

    ShopUpgrade() = default;
    ShopUpgrade(std::string id, std::string title, std::string description, EffectList effects, double price = 0,
                std::string iconName = {});
    virtual ~ShopUpgrade() = default;

    // A per-floor purchase is remembered by this id in the floor's saved record.
    const std::string& Id() const { return _id; }
    // Title and description may hold "{productName}", which the floor replaces for a product upgrade.
    const std::string& Title() const { return _title; }
    const std::string& Description() const { return _description; }
    const std::string& IconName() const { return _iconName; }  // under "UpgradeIcons/"
    const EffectList& Effects() const { return _effects; }
    double Price() const { return _price; }

    // The floor rewrites the texts of its own copies (product name, floor number).
    void SetTitle(std::string title) { _title = std::move(title); }
    void SetDescription(std::string description) { _description = std::move(description); }

protected:
    std::string _id;
    std::string _title;
    std::string _description;
    EffectList _effects;
    double _price = 0;
    std::string _iconName;
};

// An upgrade template of the progression, or a floor's copy of one.
class ProceduralUpgrade : public ShopUpgrade {
public:
    ProceduralUpgrade() = default;
    // `targetProduct` -1: the whole floor; otherwise the product position the effects are for.
    // `productIndex` and `level` choose the price: the cost table at `level` times the price
    // multiplier of that product position on the copy's floor.
    explicit ProceduralUpgrade(ShopUpgrade base, int targetProduct = -1, int productIndex = 0, int level = 0);

    // The copy for one floor: the template's id, texts, icon name, positions and level, and new
    // effect objects (sharing the template's modifier lists), so the copy's conditions are its own
    // and the effects system tells the floors' copies apart. Price and icon override start unset.
    ProceduralUpgrade(const ProceduralUpgrade& other, int floorIndex);
    ProceduralUpgrade(const ProceduralUpgrade&) = default;
    ProceduralUpgrade& operator=(const ProceduralUpgrade&) = default;

    int TargetProduct() const { return _targetProduct; }
    int ProductIndex() const { return _productIndex; }
    int Level() const { return _level; }
    int FloorIndex() const { return _floorIndex; }

    // Restricts every effect of this copy to the product line selling `pd`.
    void SetTargetProductId(const idle::ProductDefinitionSS& pd);
    void OverridePrice(double price) { _price = price; }

    // Sprite name shown instead of the resource icon (the target product's icon); empty: none.
    std::string IconOverride;

private:
    int _targetProduct = -1;
    int _productIndex = 0;
    int _level = 0;
    int _floorIndex = 0;
};

// A timed offer: bought with money, or free for watching a rewarded video, lasting `duration`
// seconds once activated.
class BoosterUpgrade : public ShopUpgrade {
public:
    BoosterUpgrade() = default;
    explicit BoosterUpgrade(ShopUpgrade base) : ShopUpgrade(std::move(base)) {}

    float duration = 300;
    bool rewarded = true;
    // Flags for the booster service, which decides what they mean.
    bool pickRandomSupply = true;
    bool stackableDuration = true;
    // A money offer's price keeps pace with the game: at least Price(), and at least this many
    // seconds of the tower's current income (0: the fixed price alone).
    double priceIncomeSeconds = 0;
    // Seconds after a rewarded activation before the offer can be watched for again.
    float cooldown = 0;
};
