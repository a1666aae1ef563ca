#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UISystem.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Canvas

void Canvas::SetRenderMode(RenderMode mode) {
    renderMode_ = mode;
    laidOutWidth_ = -1;
    ApplyScreenLayout();
    FollowScreen();
    if (IsActiveAndEnabled()) ListenToScreen(renderMode_ == RenderMode::ScreenSpaceOverlay);
}

// Only an overlay has anything to do when the screen changes: a world-space canvas (every actor's
// bubble, shown and hidden all the time on every floor) stays off the screen's list, whose every
// change copies it.
void Canvas::ListenToScreen(bool on) {
    if (on == listening_) return;
    if (on) screenToken_ = Screen::Changed().Add([this] { FollowScreen(); });
    else Screen::Changed().Remove(screenToken_);
    listening_ = on;
}

// Only an overlay follows the screen, and only in the frame after it changed: a world-space
// canvas (every actor's bubbles) and an overlay on an unchanged screen stay out of the frame loop.
void Canvas::FollowScreen() {
    if (renderMode_ == RenderMode::ScreenSpaceOverlay) ResumeUpdate();
    else PauseUpdate();
}

void Canvas::Update() {
    ApplyScreenLayout();
    PauseUpdate();
}

Canvas* Canvas::parentCanvas() const {
    for (GameObject* go = gameObject()->parent(); go; go = go->parent()) {
        if (auto* c = go->GetComponent<Canvas>(); c && c->enabled()) return c;
    }
    return nullptr;
}

Canvas* Canvas::rootCanvas() {
    Canvas* c = this;
    while (Canvas* p = c->parentCanvas()) c = p;
    return c;
}

int Canvas::EffectiveSortingOrder() const {
    if (overrideSorting_) return sortingOrder_;
    const Canvas* p = parentCanvas();
    return p ? p->EffectiveSortingOrder() : sortingOrder_;
}

float Canvas::scaleFactor() const {
    const Canvas* p = parentCanvas();
    return p ? p->scaleFactor() : scaleFactor_;
}

void Canvas::SetScaleFactor(float factor) {
    scaleFactor_ = factor > 0 ? factor : 1.0f;
    ApplyScreenLayout();
}

RectTransform* Canvas::rectTransform() { return RectTransform::Require(gameObject()); }

void Canvas::ApplyScreenLayout() {
    // Cheapest test first: this runs every frame on every canvas, and world-space ones (the
    // actors' bubbles) never need the walk up the hierarchy.
    if (renderMode_ != RenderMode::ScreenSpaceOverlay || !gameObject() || !isRootCanvas()) return;
    const int w = Screen::width(), h = Screen::height();
    if (auto* scaler = GetComponent<CanvasScaler>(); scaler && scaler->enabled())
        scaleFactor_ = scaler->ComputeScaleFactor({static_cast<float>(w), static_cast<float>(h)});
    if (!(scaleFactor_ > 0) || !std::isfinite(scaleFactor_)) scaleFactor_ = 1.0f;
    if (w == laidOutWidth_ && h == laidOutHeight_ && scaleFactor_ == laidOutScale_) return;
    laidOutWidth_ = w;
    laidOutHeight_ = h;
    laidOutScale_ = scaleFactor_;

    RectTransform* rt = rectTransform();
    rt->SetAnchors({0, 0}, {0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({static_cast<float>(w) / scaleFactor_, static_cast<float>(h) / scaleFactor_});
    Transform* t = transform();
    t->SetPosition({static_cast<float>(w) * 0.5f, static_cast<float>(h) * 0.5f, 0.0f});
    t->SetRotation(glm::quat(1, 0, 0, 0));
    t->SetLocalScale(glm::vec3(scaleFactor_));
}

void Canvas::Awake() { RectTransform::Require(gameObject()); }

// An engine torn down without disabling its objects must not leave the screen listener behind.
Canvas::~Canvas() {
    if (listening_) Screen::Changed().Remove(screenToken_);
}

void Canvas::OnEnable() {
    laidOutWidth_ = -1;
    ApplyScreenLayout();
    FollowScreen();
    ListenToScreen(renderMode_ == RenderMode::ScreenSpaceOverlay);
    UISystem::Of(Engine::Current()).Register(this);
}

void Canvas::OnDisable() {
    ListenToScreen(false);
    if (auto* ui = Engine::Current().GetSystem<UISystem>()) ui->Unregister(this);
}

// ---------------------------------------------------------------------------------------------
// TouchReceiver

void TouchReceiver::OnEnable() { UISystem::Of(Engine::Current()).AddReceiver(this); }

void TouchReceiver::OnDisable() {
    if (auto* ui = Engine::Current().GetSystem<UISystem>()) ui->RemoveReceiver(this);
}

// ---------------------------------------------------------------------------------------------
// CanvasScaler

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
    mode_ = mode;
    Refresh();
}
void CanvasScaler::SetScaleFactor(float factor) {
    constantFactor_ = factor;
    Refresh();
}
void CanvasScaler::SetReferenceResolution(glm::vec2 resolution) {
    referenceResolution_ = resolution;
    Refresh();
}
void CanvasScaler::SetMatchWidthOrHeight(float match) {
    match_ = std::clamp(match, 0.0f, 1.0f);
    Refresh();
}

float CanvasScaler::ComputeScaleFactor(glm::vec2 screen) const {
    if (mode_ == ScaleMode::ConstantPixelSize) return constantFactor_;
    if (referenceResolution_.x <= 0 || referenceResolution_.y <= 0 || screen.x <= 0 || screen.y <= 0) return 1.0f;
    const float logWidth = std::log2(screen.x / referenceResolution_.x);
    const float logHeight = std::log2(screen.y / referenceResolution_.y);
    return std::exp2(logWidth + (logHeight - logWidth) * match_);
}

void CanvasScaler::Refresh() {
    if (!gameObject() || gameObject()->IsDestroying()) return;
    if (auto* canvas = GetComponent<Canvas>()) {
        // A disabled scaler no longer decides the factor: fall back to the canvas's own.
        if (!IsActiveAndEnabled()) canvas->SetScaleFactor(1.0f);
        else canvas->ApplyScreenLayout();
    }
}

// ---------------------------------------------------------------------------------------------
// CanvasGroup

void CanvasGroup::SetAlpha(float a) { alpha_ = std::clamp(a, 0.0f, 1.0f); }

// The groups are looked at in place: renderers ask for every element on every frame.
namespace {
template <class F>
void ForEachEnabledGroup(const GameObject* go, F&& visit) {
    for (; go; go = go->parent())
        for (const auto& c : go->components())
            if (auto* g = ComponentAs<const CanvasGroup>(c.get()); g && g->enabled())
                if (!visit(*g)) return;
}
template <class F>
bool AllGroups(const GameObject* go, F&& test) {
    bool all = true;
    ForEachEnabledGroup(go, [&](const CanvasGroup& g) { return all = test(g); });
    return all;
}
}  // namespace

float GroupAlpha(const GameObject* go) {
    float a = 1.0f;
    ForEachEnabledGroup(go, [&](const CanvasGroup& g) {
        a *= g.alpha();
        return true;
    });
    return a;
}

bool GroupsAllowInteraction(const GameObject* go) {
    return AllGroups(go, [](const CanvasGroup& g) { return g.interactable(); });
}

bool GroupsBlockRaycasts(const GameObject* go) {
    return AllGroups(go, [](const CanvasGroup& g) { return g.blocksRaycasts(); });
}

}  // namespace engine
