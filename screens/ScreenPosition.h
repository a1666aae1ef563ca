#pragma once
// World points to interface coordinates: where a world object lies on a canvas as a camera sees
// it (the popups and markers that follow stations), and the focus canvas's screen positions (the
// rising money texts).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Camera;
class Canvas;
class RectTransform;
}  // namespace engine

namespace screens {

class ObjectScreenPosition {
public:
    // The point under `worldPosition`, as `camera` sees it, in the local space of the canvas's
    // own rectangle (or of `parent`). Overlay canvases take the screen point straight.
    static glm::vec2 GetObjectAnchoredPosition(engine::Canvas* canvas, const engine::Camera* camera, const glm::vec3& worldPosition);
    static glm::vec2 GetObjectAnchoredPosition(engine::Canvas* canvas, engine::RectTransform* parent, const engine::Camera* camera,
                                               const glm::vec3& worldPosition);
};

class Shoutout {
public:
    // The main camera's screen point of `worldPos` divided by the canvas's local scale (the
    // focus canvas when none is given), `yOffset` higher: an anchored position on that canvas
    // for an element anchored at its bottom-left corner.
    static glm::vec2 GetScreenPos(const glm::vec3& worldPos, float yOffset, engine::Canvas* overrideCanvas = nullptr);
};

}  // namespace screens
