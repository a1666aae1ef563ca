#pragma once
// A carried pile of goods: landed items stand on top of one another under the stack parent, and
// the upper part leans back (toward the holder's local -z) while the holder moves, along the
// stacking configuration's lean curve and in proportion to the holder's speed over the last five
// frames. Incoming items fly to the "Cursor", a child of the stack parent kept at the top of the
// pile. An optional indicator shows above a full stack while at least one key asks for it.
#include <array>
#include <cstdint>
#include <set>
#include <vector>

#include <glm/vec3.hpp>

#include "idle/items/InventoryVisualizer.h"

namespace engine {
class GameObject;
}

namespace idle::items {

class StackingConfig;

class StackVisualizer;

// The holder's speed over the last five timed frames, read as a float: world units per second,
// the mean of five samples, each clamped to the stacking configuration's MaxSpeed. The samples
// live in the stack's per-frame line (StackVisualizer::FrameState), where every frame of a moving
// holder writes one; this reads them there.
class SpeedRing {
public:
    operator float() const;

private:
    friend class StackVisualizer;
    explicit SpeedRing(const StackVisualizer& owner) : owner_(owner) {}
    const StackVisualizer& owner_;
};

class StackVisualizer : public InventoryVisualizer {
protected:
    // What every frame reads and writes, in one cache line of its own: a stack runs every frame
    // for every holder that moves, and its object is cold by then, so a frame of a holder walking
    // empty-handed touches nothing else of it.
    struct alignas(64) FrameState {
        static constexpr int kSamples = 5;
        static constexpr std::uint64_t kNoStamp = ~std::uint64_t{0};  // never a world stamp
        engine::Transform* hands = nullptr;  // the component's own transform, whose speed is sampled
        // Where prevPos was taken: the parent's world stamp (0 without a parent) and the local
        // position then.
        std::uint64_t posStamp = kNoStamp;
        glm::vec3 prevPos{0.0f};
        glm::vec3 posLocal{0.0f};
        std::array<float, kSamples> samples{};
        std::uint8_t cursor = 0;  // the slot of the next sample (its place decides the order of the sum)
        bool paused = false;      // left the frame loop while standing still; the frames missed are made up
        bool hasItems = false;    // the inventory holds anything (kept by ItemsChanged)
        bool allItemsPlaced = false;

        // The mean of the samples.
        float Mean() const;
        // The next slot's sample: the move from `from` to `to` in `dt` seconds.
        void Take(const glm::vec3& from, const glm::vec3& to, double dt, float maxSpeed);
        // Frames standing still with every sample zero: the speed stays 0, only the cursor moves on.
        void Skip(std::uint64_t frames);
        bool AllZero() const;
    };
    static_assert(sizeof(FrameState) == 64);

public:
    // Mean of the last five speed samples, world units per second (each clamped to MaxSpeed).
    const SpeedRing Speed{*this};

    // Set by the template.
    engine::Ref<engine::Transform> _stackParent;  // optional: the component's own transform when unset
    engine::Ref<engine::GameObject> _maxIndicator;
    bool _useMaxIndicator = false;

protected:
    // After the fields above, which fill the room its alignment leaves after the base class (a
    // stack is a line smaller for it, 576 bytes).
    FrameState _frame;

public:
    engine::Transform* StackParent() const;
    // Created on first use.
    engine::Transform* StackCursor();
    bool AllItemsPlaced() const { return _frame.allItemsPlaced; }
    // Where a frame's work begins (the frame loop asks for it ahead).
    const void* FrameData() const { return &_frame; }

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

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDisable() override;

protected:
    friend class SpeedRing;
    void OnItemAddAnimFinishedInternal(ItemEntry& entry, engine::Transform* targetTransform) override;
    engine::Transform* ReserveNextItemDestination() override;

    // The sum of the heights of all held items, landed or not.
    float StackHeight() const;
    // Places a landed item of the pile at running height `h`, index `i`.
    void PlaceInPile(Item& item, int i, float h) const;
    // Places the transform of the item at index `i` of `count` at running height `h`, with the
    // configuration and Speed / MaxSpeed at hand.
    static void PlaceInPile(engine::Transform& place, int i, int count, float h, const StackingConfig& config, float speedShare);
    // One speed sample from the distance moved since the last frame. True when the holder stood
    // still with every sample zero: the speed is 0 and stays 0 while it keeps still.
    bool SampleSpeed();
    // Lays out the landed items of a non-empty pile; true when every held item has landed.
    bool LayOutPile();

    // The landed items of the pile as last gathered, in order, with what laying them out takes:
    // a frame of a holder moving with goods reads these instead of the entries and the items.
    // Gathered anew at the first lay-out after the inventory changed (ItemsChanged: an item came,
    // went or landed) and whenever one of them is found destroyed. An item's stacking size is
    // template data and stays as gathered.
    struct PileSlot {
        engine::Ref<Item> item;              // whether it still stands
        engine::Transform* place = nullptr;  // its transform
        float height = 0;
        int index = 0;  // its place among the held entries
    };
    std::vector<PileSlot> _pile;
    int _pileCount = 0;  // the held entries, landed or not, when gathered
    bool _pileKnown = false;
    void GatherPile();

    engine::Ref<engine::Transform> _stackCursor;
    // While paused: the timed frame of the last sample. Each timed frame of standing still moves
    // the ring's cursor on (its position decides the order of the next sums), so the frames
    // skipped are made up for on return.
    std::uint64_t _pausedAfter = 0;
    void EndPause();
    std::set<const void*> _triggers;
};
static_assert(sizeof(void*) != 8 || sizeof(StackVisualizer) == 576, "the frame line's place is counted for 576 bytes");

}  // namespace idle::items
