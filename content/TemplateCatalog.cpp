/*
 * Serves the names of the templates the content builds, one sorted list per kind. Grid object
 * names come from the constants in the header, while decoration and goods names are gathered from
 * the look tables, so a new look enters the catalogue by itself. The membership test searches the
 * same lists that the callers read.
 */
#include "content/TemplateCatalog.h"

#include <algorithm>

#include "content/ContentLooks.h"

namespace content {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

std::string_view KindName(TemplateKind kind) {
    switch (kind) {
        case TemplateKind::GridObject: return "grid object template";
        case TemplateKind::Environment: return "decoration template";
        case TemplateKind::Goods: return "goods template";
    }
    return "template";
}

// Each list is built on the first call and kept until the program ends, so callers may hold the
// returned reference.
const std::vector<std::string>& TemplateNames(TemplateKind kind) {
    static const std::vector<std::string> gridObjects =
        Sorted({std::string(kServiceDeskTemplate), std::string(kSupplyStationTemplate), std::string(kTipSpotTemplate),
                std::string(kManagerSpotTemplate), std::string(kCounterWallTemplate), std::string(kPlantTemplate)});
    static const std::vector<std::string> environments = [] {
        std::vector<std::string> names;
        for (const EnvironmentLook& look : EnvironmentLooks()) names.push_back(look.name);
        return Sorted(std::move(names));
    }();
    static const std::vector<std::string> goods = [] {
        std::vector<std::string> names;
        for (const GoodsLook& look : GoodsLooks()) names.push_back(look.name);
        return Sorted(std::move(names));
    }();
    switch (kind) {
        case TemplateKind::GridObject: return gridObjects;
        case TemplateKind::Environment: return environments;
        case TemplateKind::Goods: return goods;
    }
    return gridObjects;
}

// The binary search relies on the order that Sorted gives each list, and std::less<> compares the
// view with the stored strings without making a temporary string.
bool HasTemplate(TemplateKind kind, std::string_view name) {
    const auto& names = TemplateNames(kind);
    return std::binary_search(names.begin(), names.end(), name, std::less<>());
}

}  // namespace content
