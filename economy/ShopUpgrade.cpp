/*
 * Builds upgrade records and turns a template into the copy that a floor works on. That copy gets
 * Effect objects of its own, so a condition written by SetTargetProductId stays out of the
 * template.
 */
#include "economy/ShopUpgrade.h"

#include "economy/ProductDefinition.h"

#include <memory>

using Kavo::EffectsSystem::Effect;

ShopUpgrade::ShopUpgrade(std::string id, std::string title, std::string description, EffectList effects, double price, std::string iconName)
    : _id(std::move(id)),
      _title(std::move(title)),
      _description(std::move(description)),
      _effects(std::move(effects)),
      _price(price),
      _iconName(std::move(iconName)) {}

ProceduralUpgrade::ProceduralUpgrade(ShopUpgrade base, int targetProduct, int productIndex, int level)
    : ShopUpgrade(std::move(base)), _targetProduct(targetProduct), _productIndex(productIndex), _level(level) {}

// No base constructor is named, so _price stays 0 until OverridePrice runs, even when the template
// had a price.
ProceduralUpgrade::ProceduralUpgrade(const ProceduralUpgrade& other, int floorIndex) {
    _id = other._id;
    _title = other._title;
    _description = other._description;
    _iconName = other._iconName;
    _effects.reserve(other._effects.size());
    for (const auto& effect : other._effects) {
        // Effect's copy shares the modifier list; a missing template effect stays missing.
        _effects.push_back(effect ? std::make_shared<Effect>(*effect) : nullptr);
    }
    _targetProduct = other._targetProduct;
    _productIndex = other._productIndex;
    _level = other._level;
    _floorIndex = floorIndex;
}

// Use it on a per-floor copy: the plain copy constructor shares the Effect objects, and the
// condition would change in both records.
void ProceduralUpgrade::SetTargetProductId(const idle::ProductDefinitionSS& pd) {
    for (const auto& effect : _effects) {
        if (effect) effect->condition = pd.ProductId();
    }
}
