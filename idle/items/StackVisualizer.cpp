#include "idle/items/StackVisualizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "idle/items/Item.h"
#include "idle/items/StackingConfig.h"

namespace idle::items {
namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr double kIndicatorShow = 0.4;
constexpr double kIndicatorHide = 0.25;
constexpr float kIndicatorGap = 0.5f;

}  // namespace

engine::Transform* StackVisualizer::StackParent() const {
    if (engine::Transform* parent = _stackParent.Get()) return parent;
    return transform();
}

engine::Transform* StackVisualizer::StackCursor() {
    if (!_stackCursor) {
        engine::GameObject* cursor = engine::GameObject::Create("Cursor");
        cursor->transform()->SetParent(StackParent(), true);
        cursor->transform()->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        _stackCursor = cursor->transform();
    }
    return _stackCursor.Get();
}

float StackVisualizer::StackHeight() const {
    float h = 0;
    for (const ItemEntryPtr& entry : _items)
        if (const Item* item = entry->obj.Get()) h += item->Height();
    return h;
}

Item* StackVisualizer::RemoveItem(const ProductDefinitionBasePtr& item, engine::Transform* dest, bool useAnimation,
                                  bool fixRotation, Callback animFinishCb) {
    Item* removed = InventoryVisualizer::RemoveItem(item, dest, useAnimation, fixRotation, std::move(animFinishCb));
    UpdateCursor();
    return removed;
}

void StackVisualizer::ClearItems(bool useAnimation, bool hideOnly) {
    InventoryVisualizer::ClearItems(useAnimation, hideOnly);
    UpdateCursor();
}

engine::Transform* StackVisualizer::ReserveNextItemDestination() { return StackCursor(); }

void StackVisualizer::OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* /*targetTransform*/) {
    if (Item* item = entry.obj.Get()) item->transform()->SetParent(StackParent(), true);
    UpdateCursor();
}

void StackVisualizer::UpdateCursor() { StackCursor()->SetLocalPosition(kUp * StackHeight()); }

void StackVisualizer::PlaceInPile(Item& item, int i, float h) const {
    const StackingConfig& config = stackingConfig();
    const float share = static_cast<float>(i) / static_cast<float>(ItemCount());
    const float lean = config.StackLeanCurve.Evaluate(share) * config.MaxLean * (Speed / config.MaxSpeed);
    item.transform()->SetLocalPosition(glm::vec3(0.0f, h, -lean));
}

void StackVisualizer::SampleSpeed() {
    // The same local position under a parent whose world stamp is unchanged means the holder has
    // not moved since the last sample: it is where it was then. Standing still with a ring of
    // zeros, the sample is zero again and only the cursor moves on (this runs every frame for
    // every actor).
    engine::Transform* t = transform();
    const engine::Transform* parent = t->parent();
    const std::uint64_t stamp = parent ? parent->worldMatrixStamp() : 0;
    const glm::vec3 local = t->localPosition();
    const bool still = _posSampled && stamp == _posStamp && std::memcmp(&local, &_posLocal, sizeof local) == 0;
    const glm::vec3 position = still ? prevPos : t->position();
    _posSampled = true;
    _posStamp = stamp;
    _posLocal = local;
    const double dt = engine::Time::deltaTime();
    if (dt > 0 && still && std::isfinite(prevPos.x) && std::isfinite(prevPos.y) && std::isfinite(prevPos.z) &&
        std::all_of(_lastSpd.begin(), _lastSpd.end(), [](float v) { return v == 0.0f; }) &&
        stackingConfig().MaxSpeed >= 0) {
        _spdCursor = (_spdCursor + 1) % static_cast<int>(_lastSpd.size());
        Speed = 0.0f;
        _idleSample = true;
        return;
    }
    _idleSample = false;
    // A frame without time (paused game) has no speed to measure; dividing would poison the ring.
    if (dt > 0) {
        const float sample = std::min(static_cast<float>(glm::distance(prevPos, position) / dt),
                                      stackingConfig().MaxSpeed);
        _lastSpd[static_cast<std::size_t>(_spdCursor)] = sample;
        _spdCursor = (_spdCursor + 1) % static_cast<int>(_lastSpd.size());
        Speed = std::accumulate(_lastSpd.begin(), _lastSpd.end(), 0.0f) / static_cast<float>(_lastSpd.size());
    }
    prevPos = position;
}

void StackVisualizer::UpdateStack() {
    float h = 0;
    int n = 0;
    for (int i = 0; i < ItemCount(); ++i) {
        const ItemEntry& entry = *_items[static_cast<std::size_t>(i)];
        Item* item = entry.obj.Get();
        if (!entry.placed || !item) continue;
        PlaceInPile(*item, i, h);
        h += item->Height();
        ++n;
    }
    _allItemsPlaced = n == ItemCount();
    SampleSpeed();
}

void StackVisualizer::ToggleMax(bool on, const void* key) {
    if (!_useMaxIndicator) return;
    engine::GameObject* indicator = _maxIndicator.Get();
    if (on) {
        _triggers.insert(key);
        if (!indicator) return;
        engine::Transform* t = indicator->transform();
        engine::DOKill(t);
        t->SetLocalPosition(kUp * (kIndicatorGap + StackHeight()));
        t->SetLocalScale(glm::vec3(0.0f));
        engine::DOScale(t, 1.0f, kIndicatorShow).SetEase(engine::Ease::OutBack);
        indicator->SetActive(true);
        return;
    }
    _triggers.erase(key);
    // Another key still wants the indicator: leave it as it is, show tween included.
    if (!_triggers.empty() || !indicator) return;
    engine::Transform* t = indicator->transform();
    engine::DOKill(t);
    const engine::Ref<engine::GameObject> ref(indicator);
    engine::DOScale(t, 0.0f, kIndicatorHide).SetEase(engine::Ease::OutCubic).OnComplete([ref] {
        if (ref) ref->SetActive(false);
    });
}

void StackVisualizer::MoveStackParent(engine::Transform* newParent, bool forceSwap) {
    if (forceSwap || !_stackParent) {
        _stackParent = newParent;
    } else {
        _stackParent->SetParent(newParent, true);
    }
    engine::Transform* parent = StackParent();
    if (engine::Transform* cursor = _stackCursor.Get()) cursor->SetParent(parent, true);
    for (const ItemEntryPtr& entry : _items)
        if (Item* item = entry->obj.Get()) item->transform()->SetParent(parent, false);
}

void StackVisualizer::Start() { UpdateCursor(); }

void StackVisualizer::Update() {
    EndPause();
    UpdateStack();
    // Every frame of standing still with all samples zero would only move the cursor on.
    if (_idleSample && _items.empty() && PausesWhenIdle()) {
        _paused = true;
        _pausedAfter = engine::Time::timedFrameCount();
        PauseUpdateUntilMoved();
    }
}

void StackVisualizer::EndPause() {
    if (!_paused) return;
    _paused = false;
    // The timed frames between the last sample and this one.
    const std::uint64_t skipped = engine::Time::timedFrameCount() - _pausedAfter - (engine::Time::deltaTime() > 0 ? 1 : 0);
    _spdCursor = static_cast<int>((static_cast<std::uint64_t>(_spdCursor) + skipped) % _lastSpd.size());
}

// Off, it takes no samples: the frames of standing still before this one are made up now.
void StackVisualizer::OnDisable() { EndPause(); }

void StackVisualizer::AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation,
                              bool addFirst, Callback animFinishCb) {
    ResumeUpdate();
    InventoryVisualizer::AddItem(item, origin, useAnimation, fixRotation, addFirst, std::move(animFinishCb));
}

}  // namespace idle::items
