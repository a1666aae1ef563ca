/*
 * Sets up canvases that scale with the screen's height, and measures rectangles on them in
 * physical points. Both ways of making a canvas end in the same setup, so they share one scale
 * rule.
 */
#include "screens/HudLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBuild.h"

namespace screens {

engine::Canvas* CreateReferenceCanvas(std::string name, int sortingOrder) {
    return MakeReferenceCanvas(*engine::GameObject::Create(std::move(name)), sortingOrder);
}

engine::Canvas* MakeReferenceCanvas(engine::GameObject& go, int sortingOrder) {
    engine::RectTransform::Require(&go);
    auto* canvas = go.AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    go.AddComponent<engine::TouchReceiver>();
    auto* scaler = go.AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({kReferenceWidth, kReferenceHeight});
    // A match of 1 lets height alone decide: 1600 pixels give a scale of 0.8, so a 720 pixel width
    // shows 900 units.
    scaler->SetMatchWidthOrHeight(1);
    // Comes last, so that the layout uses the scaler settings made above.
    canvas->ApplyScreenLayout();
    return canvas;
}

glm::vec2 SizeInPoints(const engine::RectTransform& rect) {
    const auto corners = rect.GetWorldCorners();  // overlay canvases: world space is pixels
    const float width = std::abs(corners[2].x - corners[0].x);
    const float height = std::abs(corners[2].y - corners[0].y);
    // The lower bound avoids dividing by a reported DPI of zero. At 320 DPI, 96 pixels are 48
    // points.
    const float pointsPerPixel = 160.0f / std::max(1.0f, engine::Screen::dpi());
    return {width * pointsPerPixel, height * pointsPerPixel};
}

}  // namespace screens
