#pragma once
// One shop type: its id (kept in the saved floor record), title, icon, its product lines in order
// (the position in the list is the product index used by prices and upgrades) and the decoration
// placed under the floor.
#include "economy/ProductDefinition.h"

#include <memory>
#include <string>
#include <vector>

class FloorConfig {
public:
    struct ProductEntry {
        // Carries the product id that effect conditions name.
        idle::ProductDefinitionPtr definition;
        // The product line starts here; a saved level below it is raised to it.
        int initialLevel = 0;
    };

    struct Fields {
        std::string icon;  // sprite name of the shop card
        std::string id;
        std::string title;
        std::vector<ProductEntry> products;
        std::string environmentTemplate;  // template name of the decoration
    };

    FloorConfig() = default;
    explicit FloorConfig(Fields fields) : _fields(std::move(fields)) {}

    const std::string& Id() const { return _fields.id; }
    const std::string& Title() const { return _fields.title; }
    const std::vector<ProductEntry>& Products() const { return _fields.products; }
    const std::string& Icon() const { return _fields.icon; }
    const std::string& EnvironmentTemplateName() const { return _fields.environmentTemplate; }
    // The decoration template; throws engine::ResourceError when no template has that name.
    engine::PrefabPtr EnvironmentTemplate() const;

private:
    Fields _fields;
};

using FloorConfigPtr = std::shared_ptr<const FloorConfig>;
