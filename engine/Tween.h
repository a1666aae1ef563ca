#pragma once
// Tweens: values that move from where they are to an end value over a duration, one step per
// frame, driven by the engine's TweenManager (Engine::Current().tweens()).
//
//   TweenLocalPosition(transform, cell, 0.5).SetEase(Ease::Linear).OnComplete([this] { Arrive(); });
//   TweenScale(bubble, 0.0f, 0.2).SetEase(Ease::InBack);
//   co_await WaitForTween(TweenPosition(transform, p, 0.3));
//   KillTweens(transform);                                 // stop every tween of that transform
//
// This header holds the handle, the manager and the generic tweens; the tweens of a transform are
// in engine/TransformTweens.h and those of interface elements in engine/ui/UITweens.h.
//
// Time. A tween counts its own elapsed time: every engine frame after its creation adds that
// frame's delta (scaled, or real time with SetUpdate(true)). A tween started during Update or by a
// routine is therefore advanced in that same frame's tween phase, so a 0.5 s tween started next to
// a WaitForSeconds(0.5) has landed by the time the wait ends. A tween started during the tween
// phase itself (from another tween's callback), in LateUpdate or at the end of the frame advances
// from the next frame on. The delay is counted first; the start value is read when the delay is
// over. In the frame where elapsed time reaches delay + duration the value is exactly the end value
// and OnComplete runs, in that frame.
//
// Lifetime. Transform helpers target their Transform (for KillTweens / IsTweening) and are linked to
// it: a tween whose linked object is destroyed is dropped, without writing to it and without
// OnUpdate or OnComplete, before it would next touch it. Link custom tweens with SetLink when their
// setter writes into a scene object. Handles are weak: a finished or killed tween reads as
// inactive, and every call on an inactive handle does nothing. A handle must not outlive its engine.
//
// Callbacks may start, kill and complete tweens, their own included. Killing with complete = true
// jumps to the end value, then runs OnUpdate, OnComplete and OnKill; killing without completing
// runs only OnKill. OnKill runs whenever a tween ends, also when a destroyed link dropped it.
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

#include <glm/ext/quaternion_float.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/Ease.h"
#include "engine/Object.h"
#include "engine/Routine.h"

namespace engine {

class Object;
class Transform;
class TweenManager;

// The value types a getter / setter tween can drive; a call with any other end type is refused
// where it is written instead of failing to link.
template <class T>
concept TweenableValue = std::same_as<T, float> || std::same_as<T, double> || std::same_as<T, glm::vec2> || std::same_as<T, glm::vec3> ||
    std::same_as<T, glm::vec4> || std::same_as<T, glm::quat>;

// The value types of a tween of two plain functions (TweenManager::Bound).
template <class T>
concept BindableValue = std::same_as<T, float> || std::same_as<T, glm::vec2>;

// Weak handle to a tween. Setters return the handle, so that settings chain.
class Tween {
public:
    Tween() = default;

    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }
    // Ends the tween; with `complete`, at its end value and with its completion callbacks.
    void Kill(bool complete = false) const;
    void Complete() const { Kill(true); }

    Tween SetEase(Ease ease) const;
    // Seconds to wait before moving; meant to be set right after creation.
    Tween SetDelay(double seconds) const;
    // true: the tween runs on real time and ignores the time scale.
    Tween SetUpdate(bool unscaled) const;
    // The identity by which KillTweens / KillTweensOf and IsTweening find the tween.
    Tween SetTarget(const void* target) const;
    // The tween is dropped once `object` is destroyed (null removes the link).
    Tween SetLink(Object* object) const;
    Tween OnComplete(std::function<void()> callback) const;
    Tween OnUpdate(std::function<void()> callback) const;
    Tween OnKill(std::function<void()> callback) const;

    // A routine wait that ends once the tween has completed or been killed (checked once per
    // frame, first in the frame after the suspension).
    RoutineWait WaitForCompletion() const;

    bool operator==(const Tween&) const = default;

private:
    friend class TweenManager;
    Tween(TweenManager* manager, std::uint32_t slot, std::uint32_t generation) : manager_(manager), slot_(slot), generation_(generation) {}

    TweenManager* manager_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Advances every running tween once; called by the engine in its tween phase.
    void Update(double scaledDelta, double unscaledDelta);

    // Ends every tween of `target` that exists now (tweens started by their callbacks go on) and
    // returns how many there were. A null target has none. Tweens whose linked object is gone
    // belonged to an object that merely had the same address: they are dropped, not counted, and
    // IsTweening does not see them.
    int KillTweensOf(const void* target, bool complete = false);
    bool IsTweening(const void* target) const;
    // Ends every tween that exists now.
    void KillAll(bool complete = false);
    std::size_t ActiveCount() const { return live_; }

    // Told by the engine right after it severs an object's lifeline (once per object). While every
    // death is told, a running tween learns that its link is gone from these reports alone instead
    // of reading its lifelines, which lie all over the heap, in every frame where anything died.
    void Severed(const Lifeline& line);

    // Tweens of a getter / setter pair, starting from the getter's value when the delay is over.
    // T is the type of `end`: float, double, glm::vec2, glm::vec3, glm::vec4 (Color) or glm::quat,
    // instantiated once in Tween.cpp. Quaternions turn along the shorter arc (spherical
    // interpolation).
    template <TweenableValue T>
    Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter, T end, double duration);
    // A value of `object` read by `get` when the delay is over and written by `set` every frame;
    // both are plain functions of the object, so that a step touches nothing but the tween and the
    // object. Link the tween to the object (SetLink) when it may be destroyed first. A null object
    // gives an inactive handle. Instantiated for float and glm::vec2 in Tween.cpp.
    template <BindableValue T>
    Tween Bound(void* object, T (*get)(const void*), void (*set)(void*, T), T end, double duration);
    // A plain value from `from` to `to`, handed to `setter` every frame.
    Tween Value(float from, float to, double duration, std::function<void(float)> setter);
    // Calls `callback` once after `seconds` (real time with ignoreTimeScale).
    Tween DelayedCall(double seconds, std::function<void()> callback, bool ignoreTimeScale);

    // What a transform tween drives; one axis (0..2) or all three. A vector end on a rotation
    // channel is Euler degrees; a quaternion end needs a rotation channel and a single axis a
    // position or scale channel (std::invalid_argument otherwise).
    enum class TransformChannel : std::uint8_t { Position, LocalPosition, LocalScale, Rotation, LocalRotation };
    Tween TransformTo(Transform* transform, TransformChannel channel, glm::vec3 end, double duration);
    Tween TransformAxisTo(Transform* transform, TransformChannel channel, int axis, float end, double duration);
    Tween TransformTo(Transform* transform, TransformChannel channel, glm::quat end, double duration);

private:
    friend class Tween;
    struct Slot;
    class Busy;
    // A listed tween: its slot (slots never move, and are not reused while listed) and what its
    // steps write into (null for none), which the pass asks for ahead.
    struct Entry {
        Slot* at = nullptr;
        void* object = nullptr;
    };
    // A tween found by a search: its slot and generation then.
    struct Found {
        Slot* at;
        std::uint32_t generation;
    };

    Slot& At(std::uint32_t index) const;
    Slot* Live(std::uint32_t index, std::uint32_t generation) const;
    Slot* Live(const Tween& t) const { return t.manager_ == this ? Live(t.slot_, t.generation_) : nullptr; }
    Tween Create(Slot*& out);
    // Defined and used in Tween.cpp only.
    template <class A>
    Tween Start(A&& accessor, double duration, void* object = nullptr, const Lifeline* guard = nullptr);
    template <class A>
    Tween Guarded(Transform* transform, A&& accessor, double duration);
    void Advance(const Entry& e, Slot& s, double scaledDelta, double unscaledDelta);
    void Capture(Slot& s, void* object);
    void Apply(Slot& s, void* object, bool atEnd);
    void CallOnUpdate(Slot& s);
    void Kill(Slot& s, bool complete);
    void Finish(Slot& s, bool completed);
    void Settle();
    void Unlist(Slot& s);  // its entry has left the list
    void Compact();
    void SetSlotTarget(Slot& s, const void* target);
    // The live tweens of `target` (it has `count`), oldest first, into `out`.
    void TweensOf(const void* target, std::uint32_t count, std::vector<Found>& out) const;

    // How many live tweens each target has: killing the tweens of a target that has none (actors
    // kill theirs before every step, and mostly they have ended) costs no pass over the list, and
    // a search for a target's tweens stops once it has found them all.
    // Open addressing over a small table, as there are only ever a few dozen targets.
    class TargetCounts {
    public:
        void Add(const void* target);
        void Drop(const void* target);
        bool Any(const void* target) const { return Count(target) > 0; }
        std::uint32_t Count(const void* target) const;

    private:
        struct Cell {
            const void* target = nullptr;
            std::uint32_t count = 0;
        };
        std::size_t Home(const void* target) const;
        void Grow();
        std::vector<Cell> cells_ = std::vector<Cell>(64);
        std::size_t used_ = 0;
    };
    TargetCounts targets_;

    // Which lifelines running tweens hold (link, guard), as counts in buckets of their slot: a
    // told death whose bucket is empty concerns no tween. Shared buckets only cost a look.
    static constexpr std::size_t kWatchBuckets = 2048;
    static std::size_t WatchBucket(const Lifeline& line);
    std::uint16_t Watch(const Lifeline& line);  // returns the bucket
    void Unwatch(std::uint16_t bucket);
    bool DroppedNow(Slot& s);
    std::vector<std::uint32_t> watched_ = std::vector<std::uint32_t>(kWatchBuckets);
    // Deaths told that may concern a tween, with the value of Object::Deaths() right after each.
    struct Death {
        std::uint64_t at;
        Lifeline line;
        std::uint16_t bucket;
    };
    std::vector<Death> deaths_;
    std::uint64_t told_ = 0;    // Object::Deaths() after the last told death
    std::uint64_t blind_ = 0;   // the latest death that was not told (none below told_ but this)
    std::uint64_t passAt_ = 0;  // Object::Deaths() when the last frame's pass began

    std::vector<std::unique_ptr<Slot[]>> chunks_;  // slots never move, so callbacks may add tweens
    std::uint32_t slotCount_ = 0;
    std::vector<Slot*> freeSlots_;
    std::vector<Entry> active_;  // in creation order
    std::vector<Slot*> releaseWork_;
    std::size_t live_ = 0;
    std::size_t dead_ = 0;  // killed, still listed in active_
    int busy_ = 0;          // manager calls (and their callbacks) on the stack
    bool updating_ = false;
};

// The generic tweens on the current engine's manager. `To` is defined, and instantiated for the
// types the manager's `To` takes, in Tween.cpp only: includers compile no template body.
template <TweenableValue T>
Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter, T end, double duration);
// A plain value from `from` to `to`, handed to `setter` every frame.
Tween TweenValue(float from, float to, double duration, std::function<void(float)> setter);
Tween DelayedCall(double seconds, std::function<void()> callback, bool ignoreTimeScale);
// TweenManager::Bound on the current engine.
template <BindableValue T>
Tween TweenBound(void* object, T (*get)(const void*), void (*set)(void*, T), T end, double duration);

// Ends every tween of `target` on the current engine; returns how many there were.
int KillTweens(const void* target, bool complete = false);
bool IsTweening(const void* target);

inline RoutineWait WaitForTween(const Tween& tween) { return tween.WaitForCompletion(); }

}  // namespace engine
