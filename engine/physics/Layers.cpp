/*
 * Keeps one process-wide table of 32 layer names, filled on first use, which lookups, masks,
 * definitions and reset all share, so a defined name holds until ResetLayers.
 */
#include "engine/physics/Layers.h"

#include <array>

namespace engine {
namespace {
using Table = std::array<std::string, LayerMask::kLayerCount>;

Table ProjectLayers() {
    Table t;
    t[Layers::Default] = "Default";
    t[Layers::IgnoreRaycast] = "Ignore Raycast";
    t[Layers::UI] = "UI";
    t[Layers::GridObject] = "GridObject";
    t[Layers::Collectible] = "Collectible";
    t[Layers::Cell] = "Cell";
    t[Layers::Slot] = "Slot";
    t[Layers::RaycastPlane] = "RaycastPlane";
    return t;
}

Table& Names() {
    static Table names = ProjectLayers();
    return names;
}
}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so an empty name would otherwise match the first of them,
    // index 1 in the project's table.
    if (name.empty()) return -1;
    const Table& t = Names();
    // When two layers share a name, the lower index wins.
    for (int i = 0; i < kLayerCount; ++i)
        if (t[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    if (layer < 0 || layer >= kLayerCount) return {};
    return Names()[static_cast<std::size_t>(layer)];
}

LayerMask LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    LayerMask mask;
    // An unknown name gives -1, which OfLayer turns into no bits; "Cell" and "Slot" give bits 10
    // and 11, 0xC00.
    for (std::string_view n : names) mask = mask | OfLayer(NameToLayer(n));
    return mask;
}

void LayerMask::DefineLayer(int layer, std::string name) {
    if (layer < 0 || layer >= kLayerCount) return;
    Names()[static_cast<std::size_t>(layer)] = std::move(name);
}

void LayerMask::ResetLayers() { Names() = ProjectLayers(); }

}  // namespace engine
