#pragma once
// A carried pile of goods: landed items stand on top of one another under the stack parent, and
// the upper part leans back (toward the holder's local -z) while the holder moves, along the
// stacking configuration's lean curve and in proportion to the holder's speed over the last five
// frames. Incoming items fly to the "Cursor", a child of the stack parent kept at the top of the
// pile. An optional indicator shows above a full stack while at least one key asks for it.
#include <array>
#include <cstdint>
#include <set>

#include <glm/vec3.hpp>

#include "idle/items/InventoryVisualizer.h"

namespace engine {
class GameObject;
}

namespace idle::items {

class StackingConfig;

// The holder's speed over the last five timed frames, read as a float: world units per second,
// the mean of five samples, each clamped to the stacking configuration's MaxSpeed. A sample is
// worked out when it is taken and kept as one float: the ring is the few bytes a moving holder
// writes every frame, beside the rest of the stack's per-frame state.
class SpeedRing {
public:
    operator float() const;

private:
    friend class StackVisualizer;
    static constexpr int kSize = 5;
    // The next slot's sample: the move from `from` to `to` in `dt` seconds.
    void Take(const glm::vec3& from, const glm::vec3& to, double dt, float maxSpeed);
    // Frames standing still with every sample zero: the speed stays 0, only the cursor moves on.
    void Skip(std::uint64_t frames);
    bool AllZero() const;

    std::uint8_t cursor_ = 0;  // the slot of the next sample (its place decides the order of the sum)
    mutable bool meanValid_ = true;
    mutable bool zeroKnown_ = true;  // every sample is known to be zero (cleared by a new sample)
    mutable float mean_ = 0;
    std::array<float, kSize> samples_{};
};

class StackVisualizer : public InventoryVisualizer {
protected:
    // What every frame reads and writes, in one cache line of its own (a stack runs every frame
    // for every holder that moves, and its object is cold by then): 4 flags, prevPos, the stamp and
    // local position it was taken at, and the speed ring, 64 bytes.
    alignas(64) bool _paused = false;
    bool _idleSample = false;  // the last sample found the holder still and the samples all zero (Speed 0)
    bool _allItemsPlaced = false;
    bool _posSampled = false;
    glm::vec3 prevPos{0.0f};
    // Where prevPos was taken: the parent's world stamp and the local position then.
    std::uint64_t _posStamp = 0;
    glm::vec3 _posLocal{0.0f};

public:
    // Mean of the last five speed samples, world units per second (each clamped to MaxSpeed).
    SpeedRing Speed;

    // Set by the template.
    engine::Ref<engine::Transform> _stackParent;  // optional: the component's own transform when unset
    engine::Ref<engine::GameObject> _maxIndicator;
    bool _useMaxIndicator = false;

    engine::Transform* StackParent() const;
    // Created on first use.
    engine::Transform* StackCursor();
    bool AllItemsPlaced() const { return _allItemsPlaced; }

    using InventoryVisualizer::AddItem;
    void AddItem(Item* item, engine::Transform* origin, bool useAnimation, bool fixRotation, bool addFirst,
                 Callback animFinishCb = {}) override;
    Item* RemoveItem(const ProductDefinitionBasePtr& item, engine::Transform* dest, bool useAnimation, bool fixRotation,
                     Callback animFinishCb = {}) override;
    void ClearItems(bool useAnimation, bool hideOnly) override;
    void ToggleMax(bool on, const void* key) override;
    void ItemsChanged() override;

    // Puts the cursor where the next item will land.
    virtual void UpdateCursor();
    // Re-parents the stack: with `forceSwap` (or without a stack parent) `newParent` becomes the
    // stack parent; otherwise the current stack parent moves under `newParent`.
    void MoveStackParent(engine::Transform* newParent, bool forceSwap);

    void Start() override;
    void Update() override;
    void OnDisable() override;

protected:
    void OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* targetTransform) override;
    engine::Transform* ReserveNextItemDestination() override;
    // Lays out the landed items and takes a speed sample; runs every frame.
    virtual void UpdateStack();
    // Whether the stack may leave the frame loop while its holder stands still with no speed left
    // in the samples: each frame would only take one more zero sample and lay the pile out as it
    // stands (the speed is 0 and stays 0), until the holder moves or the pile changes (both bring
    // it back; see ItemsChanged). Subclasses that do more per frame say no.
    virtual bool PausesWhenIdle() const { return true; }

    // The sum of the heights of all held items, landed or not.
    float StackHeight() const;
    // Places a landed item of the pile at running height `h`, index `i`.
    void PlaceInPile(Item& item, int i, float h) const;
    // The same with the configuration and Speed / MaxSpeed already at hand.
    void PlaceInPile(Item& item, int i, float h, const StackingConfig& config, float speedShare) const;
    // One speed sample from the distance moved since the last frame.
    void SampleSpeed();
    // Lays out the landed items of a non-empty pile; true when every held item has landed.
    bool LayOutPile();

    engine::Ref<engine::Transform> _stackCursor;
    // While paused: the timed frame of the last sample. Each timed frame of standing still moves
    // the ring's cursor on (its position decides the order of the next sums), so the frames
    // skipped are made up for on return.
    std::uint64_t _pausedAfter = 0;
    void EndPause();
    std::set<const void*> _triggers;
};

}  // namespace idle::items
