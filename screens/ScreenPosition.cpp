/*
 * Turns world points into interface coordinates by first projecting them through a camera to a
 * screen point. One path then converts that point into a rectangle's local space, the other
 * divides it by the canvas's scale. Missing objects give a fallback position instead of a failure.
 */
#include "screens/ScreenPosition.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "screens/CanvasHighlighter.h"

namespace screens {

glm::vec2 ObjectScreenPosition::GetObjectAnchoredPosition(engine::Canvas* canvas, const engine::Camera* camera,
                                                          const glm::vec3& worldPosition) {
    return GetObjectAnchoredPosition(canvas, canvas ? canvas->rectTransform() : nullptr, camera, worldPosition);
}

glm::vec2 ObjectScreenPosition::GetObjectAnchoredPosition(engine::Canvas* canvas, engine::RectTransform* parent,
                                                          const engine::Camera* camera, const glm::vec3& worldPosition) {
    if (!parent || !camera) return glm::vec2(0.0f);
    const glm::vec3 screen = camera->WorldToScreenPoint(worldPosition);
    // The root canvas decides the mode, since a nested canvas is drawn the way its root is. An
    // overlay has no camera of its own, so null is passed for it.
    const bool overlay = !canvas || canvas->rootCanvas()->renderMode() == engine::RenderMode::ScreenSpaceOverlay;
    glm::vec2 local(0.0f);
    engine::ScreenPointToLocalPointInRectangle(*parent, {screen.x, screen.y}, overlay ? nullptr : camera, local);
    return local;
}

glm::vec2 Shoutout::GetScreenPos(const glm::vec3& worldPos, float yOffset, engine::Canvas* overrideCanvas) {
    engine::Canvas* canvas = overrideCanvas ? overrideCanvas : CanvasHighlighter::Instance()->FocusCanvas();
    const engine::Camera* camera = engine::Camera::main();
    if (!camera || !canvas) return glm::vec2(0.0f, yOffset);
    const glm::vec3 screen = camera->WorldToScreenPoint(worldPos);
    const glm::vec3 scale = canvas->transform()->localScale();
    // yOffset is added after the division, so it counts in canvas units: screen y 300 at scale 1.5
    // with offset 50 gives 250.
    return {screen.x / scale.x, screen.y / scale.y + yOffset};
}

}  // namespace screens
