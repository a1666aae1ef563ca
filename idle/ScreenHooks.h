#pragma once
// What the floor simulation shows on screens that belong to the screens layer: the floor's label
// and the upgrade markers above supply stations. The screens implement these: the label is the
// floor template's `floorUI`, the marker source plugs into the game manager's hooks
// (ScreenHooks::upgradeIndicators). Without them (headless runs, tests) the floor does without.
#include <glm/vec3.hpp>

#include <memory>

class FloorData;

namespace engine {
class Component;
}

namespace idle {

class PlayField;

// The floor's name and level label.
class IFloorLabel {
public:
    virtual ~IFloorLabel() = default;
    virtual void Init(PlayField* playField, std::shared_ptr<FloorData> floorData, int floorIdx) = 0;
};

// The bouncing marker above something the player can afford.
class IUpgradeIndicator {
public:
    virtual ~IUpgradeIndicator() = default;
    virtual void SetActive(bool active) = 0;
    virtual void Show(const glm::vec3& worldPosition, float delay) = 0;
    virtual void Fade(bool destroyOnFinish) = 0;
    // The scene component behind the marker, so that holders can tell when it is gone.
    virtual engine::Component* Component() = 0;
};

// The HUD side: makes markers anchored at world positions.
class IUpgradeIndicatorSource {
public:
    virtual ~IUpgradeIndicatorSource() = default;
    virtual IUpgradeIndicator* CreateUpgradeIndicator(const glm::vec3& worldPosition) = 0;
};

}  // namespace idle
