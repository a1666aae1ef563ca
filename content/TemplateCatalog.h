#pragma once
// The names of the templates that the content builds, by what they are. Designer data names
// templates (layout entries name grid objects, shops their decoration, products their goods); the
// check of the designer data holds those names against this catalogue, and the content registers
// exactly these names, so the two cannot drift apart.
#include <string>
#include <string_view>
#include <vector>

namespace content {

enum class TemplateKind {
    GridObject,   // furniture a layout entry places on a floor cell (carries a GridObject)
    Environment,  // a shop's decoration under its floor
    Goods,        // one unit of a product (carries an Item)
};

// "grid object template", "decoration template", "goods template".
std::string_view KindName(TemplateKind kind);

// Names of every template of a kind, sorted.
const std::vector<std::string>& TemplateNames(TemplateKind kind);
bool HasTemplate(TemplateKind kind, std::string_view name);

// The grid object templates by role.
inline constexpr std::string_view kServiceDeskTemplate = "CustomerServiceDesk";
inline constexpr std::string_view kSupplyStationTemplate = "SupplyStation";
inline constexpr std::string_view kTipSpotTemplate = "TipSpot";
inline constexpr std::string_view kManagerSpotTemplate = "ManagerSpot";
inline constexpr std::string_view kCounterWallTemplate = "CounterWall";
inline constexpr std::string_view kPlantTemplate = "Plant";

}  // namespace content
