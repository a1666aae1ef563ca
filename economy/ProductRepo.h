#pragma once
// The product definitions by id, read from the designer data "ProductDefinitions/<id>".
//
// The file of a definition (all members optional except where noted):
//   {
//     "productId": "coffee",               // the id effects name the product by; default: the file id
//     "title": "Coffee",                   // display name, replaces "{productName}" in upgrade texts
//     "icon": "coffee",                    // sprite name of the request bubble and upgrade rows
//     "productItemTemplate": "Items/Coffee",  // required: template of one goods unit (carries an Item)
//     "useCustomBounds": false,
//     "customBounds": {"center": [0, 0.1, 0], "size": [0.3, 0.2, 0.3]}
//   }
//
// Get(id, true) is the loaded asset itself (one object per id, as the resources give it, so
// configurations that name the same product share it); Get(id) is the repository's private copy
// of it, made on first request and kept.
#include <nlohmann/json_fwd.hpp>

#include <string>
#include <string_view>

#include "economy/ProductDefinition.h"

namespace idle {

class ProductRepo {
public:
    // None for an empty id. An id without a data file, or a file that does not read as a product
    // definition, throws engine::ResourceError naming the file, the member and the fault.
    static ProductDefinitionPtr Get(std::string_view productId, bool getOriginal = false);

    // Reads a definition from its JSON text (`source` names it in errors).
    static ProductDefinitionPtr FromJson(const nlohmann::ordered_json& json, std::string_view source, std::string_view defaultId);

    // Forgets every loaded asset and copy (test fixtures).
    static void Reset();
};

}  // namespace idle
