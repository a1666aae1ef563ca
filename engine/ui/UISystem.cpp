#include "engine/ui/UISystem.h"

#include <algorithm>
#include <cstdint>
#include <typeinfo>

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

}  // namespace

// The walk's roles of each class of component, learnt once per class (by its dynamic type) and
// kept in a small open-addressed table: the walk asks it of every component it passes.
class UIComponentRoles {
public:
    std::uint8_t Of(const Component* c) {
        const std::type_info* type = &typeid(*c);
        for (std::size_t i = Slot(type);; i = (i + 1) & mask_) {
            const Entry& e = entries_[i];
            if (e.type == type) return e.roles;
            if (!e.type) return Learn(c, type, i);
        }
    }

private:
    struct Entry {
        const std::type_info* type = nullptr;
        std::uint8_t roles = 0;
    };

    std::size_t Slot(const std::type_info* type) const {
        const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
        return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & mask_;
    }

    std::uint8_t Learn(const Component* c, const std::type_info* type, std::size_t slot);

    std::vector<Entry> entries_ = std::vector<Entry>(64);  // a power of two, at most half full
    std::size_t mask_ = 63;                                // its size less one
    std::size_t used_ = 0;
};

namespace {

// What a component is to the walk: one look-up per component instead of one per kind asked.
enum Role : std::uint8_t {
    kCanvasRole = 1,
    kReceiverRole = 2,
    kRectRole = 4,
    kGroupRole = 8,
    kScrollRole = 16,
    kGraphicRole = 32,
    kFirstOnlyRoles = kCanvasRole | kReceiverRole | kRectRole,  // the walk takes the first of these
};

struct Walker {
    bool hitTest;
    bool overlay;
    glm::vec3 origin{0.0f};
    glm::vec3 direction{0.0f};
    int* depth;
    std::vector<UIRaycastHit>* out;
    UIComponentRoles* roles;

    // The graphics of an object, kept from the pass over its components (most have one or two).
    static constexpr int kKeptGraphics = 4;

    // `go` is active and not being destroyed. Its components are looked at in one pass, in place
    // (a walk per tap must not allocate): the first canvas, touch receiver and RectTransform not
    // being destroyed (what GetComponent answers), every canvas group and scroll viewport, and
    // the graphics in their order.
    void Visit(GameObject* go, WalkState state) {
        Canvas* canvas = nullptr;
        TouchReceiver* receiver = nullptr;
        const RectTransform* rt = nullptr;
        const ScrollRect* viewport = nullptr;
        bool stops = false;  // an enabled canvas group here stops raycasts
        Graphic* graphics[kKeptGraphics];
        int graphicCount = 0;
        for (const auto& ptr : go->components()) {
            Component* c = ptr.get();
            const std::uint8_t r = roles->Of(c);
            if (r == 0) continue;
            if ((r & kFirstOnlyRoles) && !c->IsBeingDestroyed()) {
                if ((r & kCanvasRole) && !canvas) canvas = static_cast<Canvas*>(c);
                if ((r & kReceiverRole) && !receiver) receiver = static_cast<TouchReceiver*>(c);
                if ((r & kRectRole) && !rt) rt = static_cast<const RectTransform*>(c);
            }
            if (const auto* group = (r & kGroupRole) ? static_cast<const CanvasGroup*>(c) : nullptr;
                group && group->enabled() && !group->blocksRaycasts())
                stops = true;
            else if (const auto* scroll = (r & kScrollRole) ? static_cast<const ScrollRect*>(c) : nullptr; scroll && scroll->enabled())
                viewport = scroll;
            if (r & kGraphicRole) {
                if (graphicCount < kKeptGraphics) graphics[graphicCount] = static_cast<Graphic*>(c);
                ++graphicCount;
            }
        }
        if (canvas) {
            if (!canvas->enabled()) return;  // a disabled canvas hides what is under it
            state.canvas = canvas;
            state.sortingOrder = canvas->EffectiveSortingOrder();
            state.receives = receiver && receiver->enabled();
        }
        if (stops) state.blocks = false;
        if (viewport && rt) {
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
        if (graphicCount <= kKeptGraphics) {
            for (int i = 0; i < graphicCount; ++i) Offer(graphics[i], rt, state);
        } else {
            for (const auto& ptr : go->components())
                if (roles->Of(ptr.get()) & kGraphicRole) Offer(static_cast<Graphic*>(ptr.get()), rt, state);
        }
        for (std::size_t i = 0; i < go->childCount(); ++i) {
            GameObject* child = go->child(i);
            if (child->activeInHierarchy() && !child->IsDestroying()) Visit(child, state);
        }
    }

    // A graphic of the object whose RectTransform is `rt`: drawn, or hit. Every active graphic
    // takes a place in the drawing order, whether or not it is drawn or hit.
    void Offer(Graphic* graphic, const RectTransform* rt, const WalkState& state) {
        if (!graphic->IsActiveAndEnabled()) return;
        const int d = (*depth)++;
        float distance = 0.0f;
        if (hitTest) {
            if (!graphic->raycastTarget() || !state.receives || !state.blocks) return;
            glm::vec2 local;
            if (!rt || !RayToLocalPointInRectangle(*rt, origin, direction, local, &distance) || !rt->rect().Contains(local)) return;
        } else if (state.clipped) {
            // Wholly outside the viewport: not drawn.
            if (rt && !ScreenBounds(*rt).Overlaps(state.clip)) return;
        }
        out->push_back(UIRaycastHit{graphic, state.canvas, state.sortingOrder, overlay, distance, d, state.clipped, state.clip});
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

std::uint8_t UIComponentRoles::Learn(const Component* c, const std::type_info* type, std::size_t slot) {
    std::uint8_t roles = 0;
    if (dynamic_cast<const Canvas*>(c)) roles |= kCanvasRole;
    if (dynamic_cast<const TouchReceiver*>(c)) roles |= kReceiverRole;
    if (dynamic_cast<const RectTransform*>(c)) roles |= kRectRole;
    if (dynamic_cast<const CanvasGroup*>(c)) roles |= kGroupRole;
    if (dynamic_cast<const ScrollRect*>(c)) roles |= kScrollRole;
    if (dynamic_cast<const Graphic*>(c)) roles |= kGraphicRole;
    entries_[slot] = {type, roles};
    if (++used_ * 2 > entries_.size()) {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        mask_ = entries_.size() - 1;
        for (const Entry& e : old) {
            if (!e.type) continue;
            std::size_t i = Slot(e.type);
            while (entries_[i].type) i = (i + 1) & mask_;
            entries_[i] = e;
        }
    }
    return roles;
}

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
    AddReceivingRoots(roots);
    return roots;
}

void UISystem::AddReceivingRoots(std::vector<Canvas*>& roots) {
    for (const auto& ref : receivers_) {
        TouchReceiver* receiver = ref.Get();
        if (!receiver || !receiver->IsActiveAndEnabled()) continue;
        Canvas* canvas = receiver->GetComponent<Canvas>();
        if (!canvas || !canvas->IsActiveAndEnabled()) continue;
        Canvas* root = canvas->rootCanvas();
        if (std::find(roots.begin(), roots.end(), root) == roots.end()) roots.push_back(root);
    }
}

void UISystem::CollectRootCanvases() {
    roots_.clear();
    for (const auto& ref : canvases_)
        if (Canvas* c = ref.Get(); c && c->IsActiveAndEnabled() && c->isRootCanvas()) roots_.push_back(c);
}

// The receiving roots in the order of the list of canvases, without walking that list: every
// enabled canvas sits at its slot there (the bubbles of every actor make it long).
bool UISystem::CollectReceivingRoots() {
    roots_.clear();
    AddReceivingRoots(roots_);
    for (Canvas* root : roots_) {
        const int slot = root->uiSlot_;
        if (slot < 0 || static_cast<std::size_t>(slot) >= canvases_.size() || canvases_[static_cast<std::size_t>(slot)].Get() != root) {
            roots_.clear();
            return false;
        }
    }
    std::erase_if(roots_, [](Canvas* c) { return !c->IsActiveAndEnabled() || !c->isRootCanvas(); });
    std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) { return a->uiSlot_ < b->uiSlot_; });
    return true;
}

void UISystem::Collect(glm::vec2 point, bool hitTest, std::vector<UIRaycastHit>& out) {
    int depth = 0;
    if (!roles_) roles_ = std::make_unique<UIComponentRoles>();
    // A root without a receiving canvas under it (an actor's bubble) can yield no hit.
    if (hitTest && !CollectReceivingRoots()) {
        const std::vector<Canvas*> receiving = ReceivingRoots();
        CollectRootCanvases();
        std::erase_if(roots_, [&](Canvas* c) { return std::find(receiving.begin(), receiving.end(), c) == receiving.end(); });
    } else if (!hitTest) {
        CollectRootCanvases();
    }
    for (std::size_t i = 0; i < roots_.size(); ++i) {
        Canvas* root = roots_[i];
        root->ApplyScreenLayout();
        Walker w{hitTest, root->renderMode() == RenderMode::ScreenSpaceOverlay, {}, {}, &depth, &out, roles_.get()};
        if (w.overlay) {
            w.origin = {point.x, point.y, kOverlayRayStart};
            w.direction = {0, 0, 1};
        } else if (hitTest && !WorldRay(point, w.origin, w.direction)) {
            continue;
        }
        GameObject* go = root->gameObject();
        if (go->activeInHierarchy() && !go->IsDestroying()) w.Visit(go, WalkState{});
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
