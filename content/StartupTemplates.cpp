// The start of the application as a phone runs it: the "Splash" scene with the SDK core, the splash
// canvas and its loader; the consent module's template under "Initializers"; the pre-permission
// popup; and the "While you were away" popup of the Game scene.
#include "content/StartupContent.h"
#include "engine/AnimationCurve.h"
#include "content/UiParts.h"
#include "engine/Color.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "sdk/AppLoader.h"
#include "sdk/ConsentInitializer.h"
#include "sdk/KavoCore.h"
#include "sdk/PrePermissionPopup.h"
#include "sdk/RewardedVideoStandIn.h"
#include "screens/AwayEarningsPopup.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;

constexpr int kSplashSortingOrder = 1000;  // above every canvas of the game while it fades
constexpr int kPopupSortingOrder = 2000;   // above the splash
constexpr int kAwaySortingOrder = 500;     // above the game's screens, below the splash

engine::Button* AddButton(engine::Transform* parent, std::string name, std::string caption, Color color, glm::vec2 position) {
    engine::Image* face = AddImage(parent, std::move(name), color);
    engine::Place(face->rectTransform(), {0.5f, 0}, {0.5f, 0}, {300, 120}, position);
    engine::Text* label = AddLabel(face->transform(), "Label", std::move(caption), 48, engine::Colors::White);
    engine::Stretch(label->rectTransform());
    return face->gameObject()->AddComponent<engine::Button>();
}

void BuildPrePermissionPopup(GameObject& root) {
    MakeRootCanvas(root, kPopupSortingOrder);
    auto* popup = root.AddComponent<kavo::PrePermissionPopup>();
    // A dim cover that keeps touches off the game behind.
    engine::Image* cover = AddImage(root.transform(), "Cover", Color{0, 0, 0, 0.6f});
    engine::Stretch(cover->rectTransform());

    engine::Image* panel = AddImage(root.transform(), "Panel", Color{0.98f, 0.96f, 0.92f, 1});
    engine::Place(panel->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {860, 620}, {0, 0});
    popup->_animParent = panel->transform();
    engine::Text* title = AddLabel(panel->transform(), "Title", "Before we go on", 60, Color{0.2f, 0.2f, 0.25f, 1});
    engine::Place(title->rectTransform(), {0.5f, 1}, {0.5f, 1}, {780, 90}, {0, -40});
    engine::Text* message = AddLabel(panel->transform(), "Message",
                                     "We use your data to show you ads that fit you better and to keep the game free. "
                                     "May we ask for your permission?",
                                     40, Color{0.25f, 0.25f, 0.3f, 1});
    engine::Place(message->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {780, 260}, {0, 30});
    popup->_text = message;
    popup->_noButton = AddButton(panel->transform(), "NoButton", "Not now", Color{0.6f, 0.6f, 0.64f, 1}, {-180, 50});
    popup->_yesButton = AddButton(panel->transform(), "YesButton", "Yes", Color{0.2f, 0.65f, 0.35f, 1}, {180, 50});
    // Out-back in, in-back out.
    popup->_openAnim = engine::AnimationCurve({{0, 0, 0, 0}, {0.7f, 1.1f, 0, 0}, {1, 1, 0, 0}});
    popup->_closeAnim = engine::AnimationCurve({{0, 1, 0, 0}, {0.3f, 1.1f, 0, 0}, {1, 0, 0, 0}});
}

void BuildAwayEarningsPopup(GameObject& root) {
    MakeRootCanvas(root, kAwaySortingOrder);
    auto* popup = root.AddComponent<AwayEarningsPopup>();
    // The cover and the panel come and go together; the root stays to hear new offers.
    RectTransform* shown = engine::CreateUIObject("Shown", root.transform());
    engine::Stretch(shown);
    popup->_panel = shown->gameObject();
    engine::Image* cover = AddImage(shown->gameObject()->transform(), "Cover", Color{0, 0, 0, 0.55f});
    engine::Stretch(cover->rectTransform());
    engine::Image* panel = AddImage(shown->gameObject()->transform(), "Panel", Color{0.98f, 0.96f, 0.92f, 1});
    engine::Place(panel->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {860, 700}, {0, 0});
    const Color ink{0.2f, 0.2f, 0.25f, 1};
    engine::Text* title = AddLabel(panel->transform(), "Title", "While you were away", 64, ink);
    engine::Place(title->rectTransform(), {0.5f, 1}, {0.5f, 1}, {800, 100}, {0, -40});
    popup->_timeText = AddLabel(panel->transform(), "Time", "", 44, ink);
    engine::Place(popup->_timeText->rectTransform(), {0.5f, 1}, {0.5f, 1}, {800, 70}, {0, -160});
    popup->_amountText = AddLabel(panel->transform(), "Amount", "", 96, Color{0.15f, 0.55f, 0.25f, 1});
    engine::Place(popup->_amountText->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {800, 140}, {0, 20});
    popup->_collectButton = AddButton(panel->transform(), "CollectButton", "Collect", Color{0.2f, 0.65f, 0.35f, 1}, {-180, 50});
    popup->_doubleButton = AddButton(panel->transform(), "DoubleButton", "\u00d72", Color{0.95f, 0.6f, 0.15f, 1}, {180, 50});
    shown->gameObject()->SetActive(false);
}

void BuildSplashScene() {
    // The core first: the loader needs it when its first frame runs.
    GameObject* core = GameObject::Create("KavoCore");
    // No ad network here: the rewarded video is a countdown panel. It is on the core's object
    // before the core is made, so the core takes it as its ad manager.
    auto* ads = core->AddComponent<kavo::RewardedVideoStandIn>();
    ads->_panelTemplate = engine::Templates::Load("RewardedVideoPanel");
    core->AddComponent<kavo::KavoCore>();

    GameObject* canvasObject = GameObject::Create("SplashCanvas");
    MakeRootCanvas(*canvasObject, kSplashSortingOrder);
    auto* group = canvasObject->AddComponent<engine::CanvasGroup>();
    engine::Image* background = AddImage(canvasObject->transform(), "Background", Color{0.13f, 0.15f, 0.22f, 1});
    engine::Stretch(background->rectTransform());
    engine::Image* logo = AddImage(canvasObject->transform(), "Logo", Color{0.98f, 0.78f, 0.25f, 1});
    engine::Place(logo->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {480, 480}, {0, 80});
    engine::Text* name = AddLabel(logo->transform(), "Name", "TOWER", 120, Color{0.13f, 0.15f, 0.22f, 1});
    engine::Stretch(name->rectTransform());

    auto* loader = GameObject::Create("AppLoader")->AddComponent<kavo::AppLoader>();
    loader->_logo = logo;
    loader->_splashCanvas = group;
    loader->_gameSceneName = kGameSceneName;
    // Fade in over the first third, hold, fade a little at the end; a gentle swell of the scale.
    loader->_alphaCurve = engine::AnimationCurve({{0, 0, 0, 0}, {0.3f, 1, 0, 0}, {0.85f, 1, 0, 0}, {1, 0.8f, 0, 0}});
    loader->_scaleCurve = engine::AnimationCurve::EaseInOut(0, 0, 1, 1);
}

}  // namespace

void RegisterStartupContent(engine::Engine& engine) {
    engine::Templates::Register(engine::MakePrefab("PrePermissionPopup", BuildPrePermissionPopup));
    engine::Templates::Register(engine::MakePrefab("AwayEarningsPopup", BuildAwayEarningsPopup));
    engine::Templates::Register(engine::MakePrefab("Initializers/ConsentInitializer", [](GameObject& root) {
        root.AddComponent<kavo::ConsentInitializer>()->_prePopupTemplate = engine::Templates::Load("PrePermissionPopup");
    }));
    engine.RegisterScene(kSplashSceneName, BuildSplashScene);
}

}  // namespace content
