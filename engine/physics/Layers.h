#pragma once
// Collision layers by name and masks of layers. Every GameObject sits on one of 32 layers
// (GameObject::layer); queries take a mask of the layers they look at. The names are project
// settings: the table starts with the project's layers and tests may define more.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

struct LayerMask {
    static constexpr int kLayerCount = 32;

    std::uint32_t value = 0;

    constexpr LayerMask() = default;
    constexpr explicit LayerMask(std::uint32_t bits) : value(bits) {}

    static constexpr LayerMask Everything() { return LayerMask(0xFFFFFFFFu); }
    static constexpr LayerMask Nothing() { return LayerMask(0u); }
    static constexpr LayerMask OfLayer(int layer) { return layer >= 0 && layer < kLayerCount ? LayerMask(1u << layer) : LayerMask(); }

    constexpr bool Contains(int layer) const { return layer >= 0 && layer < kLayerCount && (value >> layer) & 1u; }
    constexpr LayerMask operator|(LayerMask o) const { return LayerMask(value | o.value); }
    constexpr bool operator==(const LayerMask&) const = default;

    // The layer index of a name, or -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    // The name of a layer, empty for an unnamed or out-of-range layer.
    static std::string LayerToName(int layer);
    // The mask of the named layers; names that are no layer add nothing.
    static LayerMask GetMask(std::initializer_list<std::string_view> names);
    static LayerMask GetMask(std::string_view name) { return GetMask({name}); }

    // Names a layer (an empty name clears it). Out-of-range indices are ignored.
    static void DefineLayer(int layer, std::string name);
    // Back to the project's layer table.
    static void ResetLayers();
};

// The project's layers.
namespace Layers {
inline constexpr int Default = 0;
inline constexpr int IgnoreRaycast = 2;
inline constexpr int UI = 5;
inline constexpr int GridObject = 8;
inline constexpr int Collectible = 9;
inline constexpr int Cell = 10;
inline constexpr int Slot = 11;
inline constexpr int RaycastPlane = 12;
}  // namespace Layers

}  // namespace engine
