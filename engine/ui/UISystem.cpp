#include "engine/ui/UISystem.h"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/GameObject.h"
#include "engine/camera/Camera.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextMeasurer.h"

namespace engine {
namespace {

constexpr float kOverlayRayStart = -100000.0f;

struct WalkState {
    Canvas* canvas = nullptr;
    int sortingOrder = 0;
    bool receives = false;  // the canvas has a TouchReceiver
    bool blocks = true;     // no canvas group above stops raycasts
    bool clipped = false;   // under a clipping viewport (overlay canvases)
    Rect clip;              // that viewport's screen rectangle, cut by any above it
};

// The screen rectangle an overlay element covers (its world space is screen pixels).
Rect ScreenBounds(const RectTransform& rt) {
    const auto c = rt.GetWorldCorners();
    glm::vec2 mn(c[0]), mx(c[0]);
    for (const auto& p : c) {
        mn = glm::min(mn, glm::vec2(p));
        mx = glm::max(mx, glm::vec2(p));
    }
    return Rect::FromMinMax(mn, mx);
}

struct Walker {
    bool hitTest;
    bool overlay;
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    int* depth;
    std::vector<UIRaycastHit>* out;

    void Visit(GameObject* go, WalkState state) {
        if (!go->activeInHierarchy() || go->IsDestroying()) return;
        if (auto* canvas = go->GetComponent<Canvas>()) {
            if (!canvas->enabled()) return;  // a disabled canvas hides what is under it
            state.canvas = canvas;
            state.sortingOrder = canvas->EffectiveSortingOrder();
            auto* receiver = go->GetComponent<TouchReceiver>();
            state.receives = receiver && receiver->enabled();
        }
        // Components are looked at in place: a walk per frame must not allocate.
        const ScrollRect* viewport = nullptr;
        for (const auto& c : go->components()) {
            if (auto* group = ComponentAs<CanvasGroup>(c.get()); group && group->enabled() && !group->blocksRaycasts())
                state.blocks = false;
            else if (auto* scroll = ComponentAs<ScrollRect>(c.get()); scroll && scroll->enabled())
                viewport = scroll;
        }
        if (const auto* rt = viewport ? go->GetComponent<RectTransform>() : nullptr) {
            if (hitTest) {
                // Nothing below the viewport takes a touch outside it.
                glm::vec2 local;
                if (!RayToLocalPointInRectangle(*rt, origin, direction, local) || !rt->rect().Contains(local)) return;
            } else if (overlay) {
                const Rect bounds = ScreenBounds(*rt);
                state.clip = state.clipped ? state.clip.Intersection(bounds) : bounds;
                state.clipped = true;
            }
        }
        for (const auto& c : go->components()) {
            auto* graphic = ComponentAs<Graphic>(c.get());
            if (!graphic || !graphic->IsActiveAndEnabled()) continue;
            const int d = (*depth)++;
            UIRaycastHit hit{graphic, state.canvas, state.sortingOrder, overlay, 0.0f, d, state.clipped, state.clip};
            if (!hitTest && state.clipped) {
                // Wholly outside the viewport: not drawn.
                const auto* rt = go->GetComponent<RectTransform>();
                if (rt && !ScreenBounds(*rt).Overlaps(state.clip)) continue;
            }
            if (hitTest) {
                if (!graphic->raycastTarget() || !state.receives || !state.blocks) continue;
                const auto* rt = go->GetComponent<RectTransform>();
                glm::vec2 local;
                if (!rt || !RayToLocalPointInRectangle(*rt, origin, direction, local, &hit.distance) || !rt->rect().Contains(local))
                    continue;
            }
            out->push_back(hit);
        }
        for (std::size_t i = 0; i < go->childCount(); ++i) Visit(go->child(i), state);
    }
};

// Topmost first.
bool Above(const UIRaycastHit& a, const UIRaycastHit& b) {
    if (a.overlay != b.overlay) return a.overlay;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
    if (!a.overlay && a.distance != b.distance) return a.distance < b.distance;
    return a.depth > b.depth;
}

Component* FindHandler(GameObject* go) {
    for (; go; go = go->parent())
        for (const auto& c : go->components())
            if (ComponentAs<PointerHandler>(c.get()) && c->IsActiveAndEnabled()) return c.get();
    return nullptr;
}

}  // namespace

UISystem::UISystem() : measurer_(std::make_shared<FixedAdvanceTextMeasurer>()) {}
UISystem::~UISystem() = default;

UISystem& UISystem::Of(Engine& engine) {
    if (auto* ui = engine.GetSystem<UISystem>()) return *ui;
    UISystem& ui = engine.EmplaceSystem<UISystem>();
    ui.ConnectInput(engine);
    return ui;
}

void UISystem::ConnectInput(Engine& engine) {
    auto* input = engine.GetSystem<InputSystem>();
    if (!input) input = &engine.EmplaceSystem<InputSystem>();
    GestureLayer& gestures = input->gestures();
    gestures.SetOverUiTest([this](glm::vec2 p) { return IsPointerOverUI(p); });
    gestures.FingerDown.Add([this](Finger* f) { PointerDown(f->index, f->screenPosition); });
    gestures.FingerUp.Add([this](Finger* f) { PointerUp(f->index, f->screenPosition); });
}

void UISystem::VacateSlot(Canvas* canvas) {
    const int slot = canvas->uiSlot_;
    canvas->uiSlot_ = -1;
    if (slot >= 0 && static_cast<std::size_t>(slot) < canvases_.size() && canvases_[static_cast<std::size_t>(slot)].Get() == canvas) {
        canvases_[static_cast<std::size_t>(slot)] = {};
        ++canvasHoles_;
    }
    if (canvasHoles_ < 32 || canvasHoles_ * 2 < canvases_.size()) return;
    // The order of the canvases left is kept: it is the order of drawing and hit-testing.
    std::erase_if(canvases_, [](const Ref<Canvas>& r) { return !r; });
    canvasHoles_ = 0;
    for (std::size_t i = 0; i < canvases_.size(); ++i) canvases_[i]->uiSlot_ = static_cast<int>(i);
}

void UISystem::Register(Canvas* canvas) {
    VacateSlot(canvas);
    canvas->uiSlot_ = static_cast<int>(canvases_.size());
    canvases_.emplace_back(canvas);
}

void UISystem::Unregister(Canvas* canvas) { VacateSlot(canvas); }

void UISystem::AddReceiver(TouchReceiver* receiver) {
    std::erase_if(receivers_, [receiver](const Ref<TouchReceiver>& r) { return !r || r.Get() == receiver; });
    receivers_.emplace_back(receiver);
}

void UISystem::RemoveReceiver(TouchReceiver* receiver) {
    std::erase_if(receivers_, [receiver](const Ref<TouchReceiver>& r) { return !r || r.Get() == receiver; });
}

std::vector<Canvas*> UISystem::ReceivingRoots() {
    std::vector<Canvas*> roots;
    for (const auto& ref : receivers_) {
        TouchReceiver* receiver = ref.Get();
        if (!receiver || !receiver->IsActiveAndEnabled()) continue;
        Canvas* canvas = receiver->GetComponent<Canvas>();
        if (!canvas || !canvas->IsActiveAndEnabled()) continue;
        Canvas* root = canvas->rootCanvas();
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
    return roots;
}

void UISystem::CollectRootCanvases() {
    roots_.clear();
    for (const auto& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->isRootCanvas()) roots_.push_back(c);
}

void UISystem::Collect(glm::vec2 point, bool hitTest, std::vector<UIRaycastHit>& out) {
    int depth = 0;
    // A root without a receiving canvas under it (an actor's bubble) can yield no hit.
    const std::vector<Canvas*> receiving = hitTest ? ReceivingRoots() : std::vector<Canvas*>();
    CollectRootCanvases();
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        Canvas* root = roots_[i];
        if (hitTest && std::find(receiving.begin(), receiving.end(), root) == receiving.end()) continue;
        root->ApplyScreenLayout();
        Walker w{hitTest, root->renderMode() == RenderMode::ScreenSpaceOverlay, {}, {}, &depth, &out};
        if (w.overlay) {
            w.origin = {point.x, point.y, kOverlayRayStart};
            w.direction = {0, 0, 1};
        } else if (hitTest && !WorldRay(point, w.origin, w.direction)) {
            continue;
        }
        w.Visit(root->gameObject(), WalkState{});
    }
}

bool UISystem::WorldRay(glm::vec2 point, glm::vec3& origin, glm::vec3& direction) const {
    if (raySource_) return raySource_(point, origin, direction);
    const Camera* camera = Camera::main();
    if (!camera) return false;
    const Ray ray = camera->ScreenPointToRay({point.x, point.y, 0});
    origin = ray.origin;
    direction = ray.direction;
    return true;
}

std::vector<UIRaycastHit> UISystem::RaycastAll(glm::vec2 screenPoint) {
    std::vector<UIRaycastHit> hits;
    Collect(screenPoint, true, hits);
    std::stable_sort(hits.begin(), hits.end(), Above);
    return hits;
}

Graphic* UISystem::Raycast(glm::vec2 screenPoint) {
    const auto hits = RaycastAll(screenPoint);
    return hits.empty() ? nullptr : hits.front().graphic;
}

std::vector<UIRaycastHit> UISystem::DrawList() {
    std::vector<UIRaycastHit> list;
    DrawList(list);
    return list;
}

void UISystem::DrawList(std::vector<UIRaycastHit>& out) {
    out.clear();
    Collect({}, false, out);
    // Depth is unique, so an unstable sort gives the same order without stable_sort's buffer.
    std::sort(out.begin(), out.end(), [](const UIRaycastHit& a, const UIRaycastHit& b) { return Above(b, a); });
}

void UISystem::PointerDown(int pointerId, glm::vec2 screenPoint) {
    Graphic* hit = Raycast(screenPoint);
    Component* handler = hit ? FindHandler(hit->gameObject()) : nullptr;
    presses_[pointerId] = Press{Ref<Component>(handler), screenPoint};
    if (handler) dynamic_cast<PointerHandler*>(handler)->OnPointerDown({pointerId, screenPoint, screenPoint});
}

void UISystem::PointerUp(int pointerId, glm::vec2 screenPoint) {
    auto it = presses_.find(pointerId);
    if (it == presses_.end()) return;
    const Press press = it->second;
    presses_.erase(it);
    Component* handler = press.handler.Get();
    if (!handler) return;
    const PointerEvent e{pointerId, screenPoint, press.position};
    dynamic_cast<PointerHandler*>(handler)->OnPointerUp(e);
    // The release may have destroyed or disabled the handler.
    if (!press.handler || !handler->IsActiveAndEnabled()) return;
    Graphic* hit = Raycast(screenPoint);
    if (hit && FindHandler(hit->gameObject()) == handler) dynamic_cast<PointerHandler*>(handler)->OnPointerClick(e);
}

void UISystem::CancelPress(int pointerId, glm::vec2 screenPoint) {
    auto it = presses_.find(pointerId);
    if (it == presses_.end()) return;
    const Press press = it->second;
    presses_.erase(it);
    if (Component* handler = press.handler.Get())
        dynamic_cast<PointerHandler*>(handler)->OnPointerUp({pointerId, screenPoint, press.position});
}

Component* UISystem::PressedHandler(int pointerId) const {
    auto it = presses_.find(pointerId);
    return it == presses_.end() ? nullptr : it->second.handler.Get();
}

void UISystem::SetTextMeasurer(std::shared_ptr<const TextMeasurer> measurer) {
    measurer_ = measurer ? std::move(measurer) : std::make_shared<FixedAdvanceTextMeasurer>();
}

bool IsPointerOverUI(glm::vec2 screenPoint) { return UISystem::Of(Engine::Current()).IsPointerOverUI(screenPoint); }

}  // namespace engine
