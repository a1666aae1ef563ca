#pragma once
// Product definitions: the designer data that describes one product a floor sells (its title,
// icon, the goods model that stands for one unit of it, and the id by which effects name it).
//
// Definitions are configuration assets: they are shared through ProductDefinitionPtr and compared
// by object identity everywhere (the item pool keys its lists by the definition object, action
// nodes and customers match products by it).
#include <glm/vec3.hpp>

#include <memory>
#include <string>
#include <string_view>

#include "engine/Prefab.h"

namespace idle {

// An axis-aligned box given by its centre and size.
struct Bounds {
    glm::vec3 center{0.0f};
    glm::vec3 size{0.0f};

    glm::vec3 min() const { return center - size * 0.5f; }
    glm::vec3 max() const { return center + size * 0.5f; }
    glm::vec3 extents() const { return size * 0.5f; }
    bool operator==(const Bounds&) const = default;
};

class ProductDefinitionBase : public std::enable_shared_from_this<ProductDefinitionBase> {
public:
    virtual ~ProductDefinitionBase() = default;

    // The goods model of one unit. Set directly, or resolved by `productItemTemplateName` from the
    // template registry on first use (definitions are often loaded before the content registers its
    // templates).
    engine::PrefabPtr productItemTemplate;
    std::string productItemTemplateName;
    std::string title;
    std::string icon;  // sprite name
    bool useCustomBounds = false;
    Bounds customBounds;

    // The goods template; throws engine::ResourceError when it names no registered template.
    const engine::PrefabPtr& ItemTemplate();
};

class ProductDefinitionSS : public ProductDefinitionBase {
public:
    std::string _productId;
    const std::string& ProductId() const { return _productId; }
};

using ProductDefinitionBasePtr = std::shared_ptr<ProductDefinitionBase>;
using ProductDefinitionPtr = std::shared_ptr<ProductDefinitionSS>;

}  // namespace idle
