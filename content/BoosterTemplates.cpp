// The boosters' templates: the stand-in rewarded video's countdown panel.
#include <string>

#include "content/ContentTemplates.h"
#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "sdk/RewardedVideoStandIn.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;

constexpr glm::vec2 kReferenceResolution{1080, 1920};
constexpr int kVideoSortingOrder = 3000;  // a video covers everything, popups included

void MakeRootCanvas(GameObject& root, int sortingOrder) {
    RectTransform::Require(&root);
    auto* canvas = root.AddComponent<engine::Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    auto* scaler = root.AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution(kReferenceResolution);
    scaler->SetMatchWidthOrHeight(0.5f);
    root.AddComponent<engine::TouchReceiver>();
}

engine::Image* AddImage(engine::Transform* parent, std::string name, Color color) {
    RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    auto* image = rt->gameObject()->AddComponent<engine::Image>();
    image->SetColor(color);
    return image;
}

engine::Text* AddLabel(engine::Transform* parent, std::string name, std::string text, float size, Color color) {
    RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    auto* label = rt->gameObject()->AddComponent<engine::Text>();
    label->SetText(std::move(text));
    label->SetFontSize(size);
    label->SetAlignment(engine::TextAlignment::Center);
    label->SetWordWrapping(true);
    label->SetColor(color);
    label->SetRaycastTarget(false);
    return label;
}

void BuildRewardedVideoPanel(GameObject& root) {
    MakeRootCanvas(root, kVideoSortingOrder);
    auto* panel = root.AddComponent<kavo::RewardedVideoPanel>();
    // The whole screen, as a video takes it: touches go nowhere else.
    engine::Image* screen = AddImage(root.transform(), "Screen", Color{0.05f, 0.05f, 0.08f, 0.96f});
    engine::Stretch(screen->rectTransform());
    engine::Text* title = AddLabel(root.transform(), "Title", "Rewarded video", 64, Color{0.95f, 0.95f, 0.98f, 1});
    engine::Place(title->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 100}, {0, 160});
    engine::Text* countdown = AddLabel(root.transform(), "Countdown", "", 96, Color{0.98f, 0.78f, 0.25f, 1});
    engine::Place(countdown->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 140}, {0, 0});
    panel->_countdownText = countdown;
    engine::Text* hint = AddLabel(root.transform(), "Hint", "Closing now gives no reward", 36, Color{0.7f, 0.7f, 0.75f, 1});
    engine::Place(hint->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 60}, {0, -140});
    engine::Image* close = AddImage(root.transform(), "CloseButton", Color{0.35f, 0.35f, 0.4f, 1});
    engine::Place(close->rectTransform(), {1, 1}, {1, 1}, {120, 120}, {-40, -40});
    engine::Text* cross = AddLabel(close->transform(), "Label", "X", 64, engine::Colors::White);
    engine::Stretch(cross->rectTransform());
    panel->_closeButton = close->gameObject()->AddComponent<engine::Button>();
}

}  // namespace

void RegisterBoosterTemplates() {
    engine::Templates::Register(engine::MakePrefab("RewardedVideoPanel", BuildRewardedVideoPanel));
}

}  // namespace content
