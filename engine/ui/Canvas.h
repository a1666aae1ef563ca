#pragma once
// An interface layer. A root canvas in screen-space overlay mode covers the screen: its rectangle
// is the screen divided by the scale factor, its local scale is the scale factor and it sits at
// the screen's centre, so that world space under an overlay canvas is screen pixels (x right,
// y up, origin at the bottom-left). A world-space canvas is placed like any scene object.
//
// Nested canvases draw with their parent unless they override sorting, in which case their own
// sorting order counts: that is how an element is lifted above a cover on another canvas.
// A disabled canvas hides everything under it.
#include <glm/vec2.hpp>

#include "engine/Component.h"
#include "engine/Event.h"

namespace engine {

class CanvasScaler;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, WorldSpace = 2 };

class Canvas final : public Behaviour {
public:
    ~Canvas() override;
    // Meaningful on a root canvas: nested canvases draw in their root's space.
    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode);

    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool on) { overrideSorting_ = on; }
    // The order this canvas draws and takes touches in: its own for a root canvas or an
    // overriding one, else that of the canvas it belongs to.
    int EffectiveSortingOrder() const;

    // Scale of a root canvas (set by its CanvasScaler when it has one); nested canvases report
    // their root's.
    float scaleFactor() const;
    void SetScaleFactor(float factor);

    bool isRootCanvas() const { return parentCanvas() == nullptr; }
    Canvas* rootCanvas();
    // The nearest enabled canvas above this one, or null.
    Canvas* parentCanvas() const;
    RectTransform* rectTransform();

    // Sizes a root overlay canvas to the current screen (and asks its scaler for the factor).
    // Runs when the canvas is enabled, in the frame after the screen changed while it is an
    // overlay, and before every hit test; cheap when nothing changed.
    void ApplyScreenLayout();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    // An overlay comes back into the frame loop for one layout pass when the screen changes;
    // otherwise no canvas costs the frame anything.
    void FollowScreen();
    void ListenToScreen(bool on);

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    float scaleFactor_ = 1.0f;
    // What the last layout was made for.
    int laidOutWidth_ = -1;
    int laidOutHeight_ = -1;
    float laidOutScale_ = 0;
    EventToken screenToken_;
    bool listening_ = false;
    friend class UISystem;
    int uiSlot_ = -1;  // where the UI system keeps it while enabled
};

// Sets a root canvas's scale factor from the screen size.
class CanvasScaler final : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };

    ScaleMode uiScaleMode() const { return mode_; }
    void SetUiScaleMode(ScaleMode mode);
    // ConstantPixelSize: the factor used as it is.
    float scaleFactor() const { return constantFactor_; }
    void SetScaleFactor(float factor);
    // ScaleWithScreenSize: the design resolution, and how much the height (1) rather than the
    // width (0) decides the factor; in between, the factor is blended logarithmically.
    glm::vec2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(glm::vec2 resolution);
    float matchWidthOrHeight() const { return match_; }
    void SetMatchWidthOrHeight(float match);

    float ComputeScaleFactor(glm::vec2 screenSize) const;

    void OnEnable() override { Refresh(); }
    void OnDisable() override { Refresh(); }

private:
    void Refresh();

    ScaleMode mode_ = ScaleMode::ConstantPixelSize;
    float constantFactor_ = 1.0f;
    glm::vec2 referenceResolution_{800.0f, 600.0f};
    float match_ = 0.0f;
};

// Lets the graphics of the canvas on its object take touches (hit tests and presses). A nested
// canvas needs its own: its graphics are not tested by the receiver of the canvas above.
// The interface system keeps the enabled receivers, so that a hit test looks only under the root
// canvases that hold one.
class TouchReceiver final : public Behaviour {
public:
    void OnEnable() override;
    void OnDisable() override;
};

// Alpha (and touch switches) shared by everything under its object; groups multiply down the
// hierarchy.
class CanvasGroup final : public Behaviour {
public:
    float alpha() const { return alpha_; }
    void SetAlpha(float a);
    bool interactable() const { return interactable_; }
    void SetInteractable(bool on) { interactable_ = on; }
    bool blocksRaycasts() const { return blocksRaycasts_; }
    void SetBlocksRaycasts(bool on) { blocksRaycasts_ = on; }

private:
    float alpha_ = 1.0f;
    bool interactable_ = true;
    bool blocksRaycasts_ = true;
};

// Product of the alphas of the enabled canvas groups on `go` and above it.
float GroupAlpha(const GameObject* go);
// False when an enabled canvas group on `go` or above is not interactable.
bool GroupsAllowInteraction(const GameObject* go);
// False when an enabled canvas group on `go` or above does not block raycasts.
bool GroupsBlockRaycasts(const GameObject* go);

}  // namespace engine
