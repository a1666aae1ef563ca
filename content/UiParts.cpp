/*
 * Builds the common parts of the canvases in code: a root that scales with the screen and takes
 * touches, and images and labels as child objects. Each helper creates its components, sets them
 * up and returns the piece the caller still has to place, since position and size are not set
 * here.
 */
#include "content/UiParts.h"

#include <glm/vec2.hpp>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"

namespace content {

namespace {
constexpr glm::vec2 kReferenceResolution{1080, 1920};
}  // namespace

void MakeRootCanvas(engine::GameObject& root, int sortingOrder) {
    engine::RectTransform::Require(&root);
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    auto* scaler = root.AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(kReferenceResolution);
    scaler->SetMatchWidthOrHeight(0.5f);
    root.AddComponent<engine::TouchReceiver>();
}

// The raycast flag is left as the component starts with it, unlike in AddLabel.
engine::Image* AddImage(engine::Transform* parent, std::string name, engine::Color color) {
    engine::RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

engine::Text* AddLabel(engine::Transform* parent, std::string name, std::string text, float size, engine::Color color) {
    engine::RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    auto* label = rt->gameObject()->AddComponent<engine::Text>();
    label->SetText(std::move(text));
    label->SetFontSize(size);
    label->SetAlignment(engine::TextAlignment::Center);
    label->SetWordWrapping(true);
    label->SetColor(color);
    // A button's caption is stretched over its face, so a label that took raycasts would stand
    // between the touch and the button.
    label->SetRaycastTarget(false);
    return label;
}

}  // namespace content
