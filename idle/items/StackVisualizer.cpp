#include "idle/items/StackVisualizer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <numeric>

#include <glm/geometric.hpp>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "idle/items/Item.h"
#include "idle/items/ItemPool.h"
#include "idle/items/StackingConfig.h"

namespace idle::items {
namespace {

constexpr glm::vec3 kUp{0.0f, 1.0f, 0.0f};
constexpr double kIndicatorShow = 0.4;
constexpr double kIndicatorHide = 0.25;
constexpr float kIndicatorGap = 0.5f;

// The same bits (a plain == would take -0 for 0 and never match a NaN).
bool SameBits(const glm::vec3& a, const glm::vec3& b) {
    return std::bit_cast<std::uint32_t>(a.x) == std::bit_cast<std::uint32_t>(b.x) &&
           std::bit_cast<std::uint32_t>(a.y) == std::bit_cast<std::uint32_t>(b.y) &&
           std::bit_cast<std::uint32_t>(a.z) == std::bit_cast<std::uint32_t>(b.z);
}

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

Item* StackVisualizer::RemoveItem(const ProductDefinitionBasePtr& item, engine::Transform* dest, bool useAnimation, bool fixRotation,
                                  Callback animFinishCb) {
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
    const StackingConfig& config = ItemPool::stackingConfig();
    PlaceInPile(*item.transform(), i, ItemCount(), h, config, Speed / config.MaxSpeed);
}

void StackVisualizer::PlaceInPile(engine::Transform& place, int i, int count, float h, const StackingConfig& config, float speedShare) {
    const float share = static_cast<float>(i) / static_cast<float>(count);
    const float lean = config.StackLeanCurve.Evaluate(share) * config.MaxLean * speedShare;
    place.SetLocalPosition(glm::vec3(0.0f, h, -lean));
}

SpeedRing::operator float() const { return owner_._frame.Mean(); }

// Worked out when read (the pile reads it once a frame, most stacks never): the same sum, in the
// same order, as often as it is asked for.
float StackVisualizer::FrameState::Mean() const {
    return std::accumulate(samples.begin(), samples.end(), 0.0f) / static_cast<float>(kSamples);
}

void StackVisualizer::FrameState::Take(const glm::vec3& from, const glm::vec3& to, double dt, float maxSpeed) {
    samples[static_cast<std::size_t>(cursor)] = std::min(static_cast<float>(glm::distance(from, to) / dt), maxSpeed);
    if (++cursor == kSamples) cursor = 0;
}

void StackVisualizer::FrameState::Skip(std::uint64_t frames) {
    cursor = static_cast<std::uint8_t>((static_cast<std::uint64_t>(cursor) + frames) % kSamples);
}

bool StackVisualizer::FrameState::AllZero() const {
    return std::all_of(samples.begin(), samples.end(), [](float v) { return v == 0.0f; });
}

bool StackVisualizer::SampleSpeed() {
    // The same local position under a parent whose world stamp is unchanged means the holder has
    // not moved since the last sample: it is where it was then. Standing still with a ring of
    // zeros, the sample is zero again and only the cursor moves on (this runs every frame for
    // every actor). The parent's matrix, made ready for the stamp, also gives the position.
    FrameState& f = _frame;
    const engine::Transform* t = f.hands;
    const engine::Transform* parent = t->parent();
    const glm::mat4* world = parent ? &parent->localToWorldMatrix() : nullptr;
    const std::uint64_t stamp = parent ? parent->worldMatrixStamp() : 0;
    const glm::vec3 local = t->localPosition();
    // Before the first sample posStamp is kNoStamp, which no parent ever has.
    const bool still = stamp == f.posStamp && SameBits(local, f.posLocal);
    // The very expression of Transform::position().
    const glm::vec3 position = still ? f.prevPos : world ? glm::vec3(*world * glm::vec4(local, 1.0f)) : local;
    f.posStamp = stamp;
    f.posLocal = local;
    const double dt = engine::Time::deltaTime();
    // A frame without time (paused game) has no speed to measure; dividing would poison the ring.
    if (!(dt > 0)) {
        f.prevPos = position;
        return false;
    }
    const float maxSpeed = ItemPool::stackingConfig().MaxSpeed;
    if (still && std::isfinite(f.prevPos.x) && std::isfinite(f.prevPos.y) && std::isfinite(f.prevPos.z) && maxSpeed >= 0 &&
        f.AllZero()) {
        f.Skip(1);
        return true;
    }
    f.Take(f.prevPos, position, dt, maxSpeed);
    f.prevPos = position;
    return false;
}

void StackVisualizer::GatherPile() {
    _pile.clear();
    for (int i = 0; i < ItemCount(); ++i) {
        const ItemEntry& entry = *_items[static_cast<std::size_t>(i)];
        if (!entry.placed) continue;
        Item* item = entry.obj.Get();
        if (!item) continue;
        _pile.push_back({entry.obj, item->transform(), item->Height(), i});
    }
    _pileCount = ItemCount();
    _pileKnown = true;
}

bool StackVisualizer::LayOutPile() {
    if (!_pileKnown || std::any_of(_pile.begin(), _pile.end(), [](const PileSlot& slot) { return !slot.item; })) GatherPile();
    // Worked out once there is a landed item: the configuration and the speed's share of the
    // maximum are the same for the whole pile.
    if (!_pile.empty()) {
        const StackingConfig& config = ItemPool::stackingConfig();
        const float speedShare = _frame.Mean() / config.MaxSpeed;
        float h = 0;
        for (const PileSlot& slot : _pile) {
            PlaceInPile(*slot.place, slot.index, _pileCount, h, config, speedShare);
            h += slot.height;
        }
    }
    return static_cast<int>(_pile.size()) == _pileCount;
}

void StackVisualizer::ToggleMax(bool on, const void* key) {
    if (!_useMaxIndicator) return;
    engine::GameObject* indicator = _maxIndicator.Get();
    if (on) {
        _triggers.insert(key);
        if (!indicator) return;
        engine::Transform* t = indicator->transform();
        engine::KillTweens(t);
        t->SetLocalPosition(kUp * (kIndicatorGap + StackHeight()));
        t->SetLocalScale(glm::vec3(0.0f));
        engine::TweenScale(t, 1.0f, kIndicatorShow).SetEase(engine::Ease::OutBack);
        indicator->SetActive(true);
        return;
    }
    _triggers.erase(key);
    // Another key still wants the indicator: leave it as it is, show tween included.
    if (!_triggers.empty() || !indicator) return;
    engine::Transform* t = indicator->transform();
    engine::KillTweens(t);
    const engine::Ref<engine::GameObject> ref(indicator);
    engine::TweenScale(t, 0.0f, kIndicatorHide).SetEase(engine::Ease::OutCubic).OnComplete([ref] {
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

void StackVisualizer::Awake() { _frame.hands = transform(); }

void StackVisualizer::Start() { UpdateCursor(); }

void StackVisualizer::Update() {
    EndPause();
    // Most holders walk empty-handed: nothing to lay out, and every item (none) is in place.
    _frame.allItemsPlaced = !_frame.hasItems || LayOutPile();
    // Every frame of standing still with all samples zero would only move the cursor on and put
    // every landed item where it is now: the pile's items, their landings and the holder's
    // moves are what can change that, and each of them brings the stack back.
    if (SampleSpeed()) {
        _frame.paused = true;
        _pausedAfter = engine::Time::timedFrameCount();
        PauseUpdateUntilMoved();
    }
}

void StackVisualizer::ItemsChanged() {
    _frame.hasItems = !_items.empty();
    _pileKnown = false;
    if (_frame.paused) ResumeUpdate();
}

void StackVisualizer::EndPause() {
    if (!_frame.paused) return;
    _frame.paused = false;
    // The timed frames between the last sample and this one.
    const std::uint64_t skipped = engine::Time::timedFrameCount() - _pausedAfter - (engine::Time::deltaTime() > 0 ? 1 : 0);
    _frame.Skip(skipped);
}

// Off, it takes no samples: the frames of standing still before this one are made up now.
void StackVisualizer::OnDisable() { EndPause(); }

void StackVisualizer::AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                              Callback animFinishCb) {
    ResumeUpdate();
    InventoryVisualizer::AddItem(item, origin, useAnimation, fixRotation, addFirst, std::move(animFinishCb));
}

}  // namespace idle::items
