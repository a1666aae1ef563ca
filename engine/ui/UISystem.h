#pragma once
// The interface side of the engine: the canvases in play, hit testing of screen points, pointer
// presses delivered to buttons and other PointerHandlers, and the text measurer.
//
// A ScrollRect's viewport clips what lies below it: no hits outside its rectangle, and the draw
// list leaves out graphics wholly outside it and gives the others its screen rectangle.
//
// Hit testing looks at the graphics that take touches (Graphic.h) under enabled canvases with a
// TouchReceiver. The topmost element wins: overlay canvases lie above world-space ones; among
// overlay canvases the higher effective sorting order wins, then whatever draws later (later in
// the hierarchy); among world-space canvases the sorting order, then the nearer one. World-space
// canvases are tested along the main camera's screen ray (or that of a ray source set here).
//
// Pointer presses come from the gesture layer's fingers (the system connects itself to the
// engine's input when it is made, and also answers the layer's "over the interface" test) or
// straight from PointerDown / PointerUp: the press goes to the first active PointerHandler on the
// topmost element or above it; releasing raises the release on that same handler, and a click
// when the release lands on it again.
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class Component;
class Graphic;
class TextMeasurer;
class TouchReceiver;
class UIComponentRoles;

struct PointerEvent {
    int pointerId = 0;
    glm::vec2 position{0.0f};       // where the pointer is now
    glm::vec2 pressPosition{0.0f};  // where it went down
};

// Implemented by behaviours that react to presses on their element or on elements below them.
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerDown(const PointerEvent& /*e*/) {}
    virtual void OnPointerUp(const PointerEvent& /*e*/) {}
    virtual void OnPointerClick(const PointerEvent& /*e*/) {}
};

struct UIRaycastHit {
    Graphic* graphic = nullptr;
    Canvas* canvas = nullptr;  // the canvas the graphic belongs to
    int sortingOrder = 0;      // that canvas's effective order
    bool overlay = true;       // on a screen-space overlay canvas
    float distance = 0;        // along the screen ray (world-space canvases)
    int depth = 0;             // draw position: higher draws later
    // Draw lists: the screen rectangle (pixels) the graphic is cut to, set below a clipping
    // viewport (ScrollRect.h) on an overlay canvas.
    bool clipped = false;
    Rect clip;
};

class UISystem final : public EngineSystem {
public:
    UISystem();
    ~UISystem() override;

    // The engine's UI system, made (and connected to the engine's input) on first use.
    static UISystem& Of(Engine& engine);

    void Register(Canvas* canvas);
    void AddReceiver(TouchReceiver* receiver);
    void RemoveReceiver(TouchReceiver* receiver);
    void Unregister(Canvas* canvas);

    // Every element under the point that takes touches, topmost first.
    std::vector<UIRaycastHit> RaycastAll(glm::vec2 screenPoint);
    // The topmost element under the point that takes touches, or null.
    Graphic* Raycast(glm::vec2 screenPoint);
    bool IsPointerOverUI(glm::vec2 screenPoint) { return Raycast(screenPoint) != nullptr; }

    // The visible graphics (active, enabled, under enabled canvases), bottom first; overlay ones
    // after the world-space ones.
    std::vector<UIRaycastHit> DrawList();
    // The same into `out` (cleared first), so that a renderer keeps one buffer across frames.
    void DrawList(std::vector<UIRaycastHit>& out);

    // Where world-space canvases get their screen ray from (origin, unit direction); empty: the
    // main camera's ray, and no world-space hits without a main camera.
    using ScreenRaySource = std::function<bool(glm::vec2 screenPoint, glm::vec3& origin, glm::vec3& direction)>;
    void SetScreenRaySource(ScreenRaySource source) { raySource_ = std::move(source); }

    void PointerDown(int pointerId, glm::vec2 screenPoint);
    void PointerUp(int pointerId, glm::vec2 screenPoint);
    // Lets go of the pointer's press without a click (a press that became a drag): the handler
    // hears its release now, and the pointer's later release raises nothing.
    void CancelPress(int pointerId, glm::vec2 screenPoint);
    // The handler component that holds the pointer's press, or null.
    Component* PressedHandler(int pointerId) const;

    const TextMeasurer& textMeasurer() const { return *measurer_; }
    // Null puts the deterministic measurer back.
    void SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer);

private:
    struct Press {
        Ref<Component> handler;
        glm::vec2 position{0.0f};
    };
    void ConnectInput(Engine& engine);
    void Collect(glm::vec2 screenPoint, bool hitTest, std::vector<UIRaycastHit>& out);
    void CollectRootCanvases();
    // CollectRootCanvases' answer cut to the roots with a receiving canvas under them; false
    // (and nothing collected) if a receiving root is not where the list of canvases says.
    bool CollectReceivingRoots();
    bool WorldRay(glm::vec2 point, glm::vec3& origin, glm::vec3& direction) const;

    // The root canvases under which some canvas takes touches: only those are hit-tested.
    std::vector<Canvas*> ReceivingRoots();
    void AddReceivingRoots(std::vector<Canvas*>& roots);

    // The enabled canvases in the order they were enabled. A canvas knows its slot, so that
    // enabling and disabling cost the same on a tall tower as on a short one; a disabled canvas
    // leaves a hole, and the holes go once they are half of the list.
    std::vector<Ref<Canvas>> canvases_;
    std::size_t canvasHoles_ = 0;
    void VacateSlot(Canvas* canvas);
    std::vector<Ref<TouchReceiver>> receivers_;
    std::vector<Canvas*> roots_;  // CollectRootCanvases' answer, kept to reuse its storage
    std::unique_ptr<UIComponentRoles> roles_;
    std::map<int, Press> presses_;
    std::shared_ptr<const TextMeasurer> measurer_;
    ScreenRaySource raySource_;
};

// On the current engine.
bool IsPointerOverUI(glm::vec2 screenPoint);

}  // namespace engine
