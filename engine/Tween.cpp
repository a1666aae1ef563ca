#include "engine/Tween.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>
#include <variant>

#include <glm/ext/quaternion_common.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Transform.h"

namespace engine {
namespace {
// Sums of frame deltas drift by a few ulps; a tween that is due within this margin is due.
constexpr double kTimeEpsilon = 1e-9;
constexpr std::uint32_t kChunkShift = 8;
constexpr std::uint32_t kChunkSize = 1u << kChunkShift;

using Channel = TweenManager::TransformChannel;

template <class T>
T Lerp(const T& a, const T& b, double share) {
    return a + (b - a) * static_cast<float>(share);
}
template <>
double Lerp(const double& a, const double& b, double share) {
    return a + (b - a) * share;
}
template <>
glm::quat Lerp(const glm::quat& a, const glm::quat& b, double share) {
    return glm::slerp(a, b, static_cast<float>(share));
}

// A getter / setter pair and the way between the value read at the start and the end value.
// The two functions live apart, so that the accessors a frame steps through stay small.
template <class T>
struct GetSet {
    struct Functions {
        std::function<T()> get;
        std::function<void(T)> set;
    };
    std::unique_ptr<Functions> fn;
    T start{};
    T end{};

    void Capture(void*) { start = fn->get(); }
    void Apply(void*, bool atEnd, double share) { fn->set(atEnd ? end : Lerp(start, end, share)); }
};

// A value of one object read and written by two plain functions: nothing but the slot and the
// object itself is touched by a step (no boxed functions, no captured state on the heap).
template <class T>
struct Bound {
    T (*get)(const void*);
    void (*set)(void*, T);
    T start{};
    T end{};

    void Capture(void* object) { start = get(object); }
    void Apply(void* object, bool atEnd, double share) { set(object, atEnd ? end : Lerp(start, end, share)); }
};

struct PlainValue {
    std::function<void(float)> set;
    float from = 0, to = 0;

    void Capture(void*) {}
    void Apply(void*, bool atEnd, double share) { set(atEnd ? to : Lerp(from, to, share)); }
};

glm::vec3 ReadVector(const Transform& t, Channel channel) {
    switch (channel) {
        case Channel::Position: return t.position();
        case Channel::LocalPosition: return t.localPosition();
        default: return t.localScale();
    }
}
void WriteVector(Transform& t, Channel channel, const glm::vec3& v) {
    switch (channel) {
        case Channel::Position: t.SetPosition(v); break;
        case Channel::LocalPosition: t.SetLocalPosition(v); break;
        default: t.SetLocalScale(v); break;
    }
}

// The object of the transform accessors below is their Transform, only handed to them while the
// slot's guard (the transform's lifeline) reads alive. A whole vector moved is not among them: its
// two ends sit in the slot's first line.

// One component only, so that tweens of the other axes can run beside it.
struct TransformAxis {
    Channel channel;
    std::int8_t axis;
    float start = 0, end = 0;

    void Capture(void* object) { start = ReadVector(*static_cast<Transform*>(object), channel)[axis]; }
    void Apply(void* object, bool atEnd, double share) {
        Transform& t = *static_cast<Transform*>(object);
        glm::vec3 v = ReadVector(t, channel);
        v[axis] = atEnd ? end : Lerp(start, end, share);
        WriteVector(t, channel, v);
    }
};

// A turn along the shorter arc: glm::slerp with what depends on the two ends alone worked out once,
// when the start is read: the same operations in the same order, so the same bits, with an arc
// cosine and a sine fewer per frame. The far end is the end or its negation (the same rotation on
// the near side of the start).
struct TransformRotation {
    glm::quat end{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat from{1.0f, 0.0f, 0.0f, 0.0f};  // read when the delay is over
    float angle = 0, sinAngle = 0;
    bool world = false;
    bool flipped = false;  // the end is taken negated
    bool straight = true;  // so near that a plain mix is taken

    void Capture(void* object) {
        const Transform& t = *static_cast<const Transform*>(object);
        from = world ? t.rotation() : t.localRotation();
        float cosTheta = glm::dot(from, end);
        flipped = cosTheta < 0.0f;
        if (flipped) cosTheta = -cosTheta;
        straight = cosTheta > 1.0f - glm::epsilon<float>();
        if (!straight) {
            angle = glm::acos(cosTheta);
            sinAngle = glm::sin(angle);
        }
    }
    glm::quat At(float a) const {
        const glm::quat to = flipped ? -end : end;
        if (straight) return {glm::mix(from.w, to.w, a), glm::mix(from.x, to.x, a), glm::mix(from.y, to.y, a), glm::mix(from.z, to.z, a)};
        return (glm::sin((1.0f - a) * angle) * from + glm::sin(a * angle) * to) / sinAngle;
    }
    void Apply(void* object, bool atEnd, double share) {
        Transform& t = *static_cast<Transform*>(object);
        const glm::quat q = atEnd ? end : At(static_cast<float>(share));
        if (world) t.SetRotation(q);
        else t.SetLocalRotation(q);
    }
};

// A delayed call, or a whole vector of a transform (its ends are in the slot itself).
struct NoValue {
    void Capture(void*) {}
    void Apply(void*, bool, double) {}
};

using Accessor = std::variant<NoValue, GetSet<float>, GetSet<double>, GetSet<glm::vec2>, GetSet<glm::vec3>, GetSet<glm::vec4>,
                              GetSet<glm::quat>, Bound<float>, Bound<glm::vec2>, PlainValue, TransformAxis, TransformRotation>;
// Beside the delay, in the slot's second line.
static_assert(sizeof(Accessor) <= 56);

bool IsVectorChannel(Channel c) { return c == Channel::Position || c == Channel::LocalPosition || c == Channel::LocalScale; }

void LogCallbackError(const char* what) { Log::Error("tween stopped by an exception: {0}", what); }
}  // namespace

namespace {
// A hint only: it changes no value, and a line that is not there is simply not fetched.
void Prefetch(const void* at, int lines) {
    const char* p = static_cast<const char*>(at);
    for (int k = 0; k < lines; ++k) __builtin_prefetch(p + 64 * k);
}
}  // namespace

struct alignas(64) TweenManager::Slot {
    // A step of a running tween that moves a transform's position or scale reads this first line
    // alone: its state, times, the death stamp and the buckets of its lifelines, and both ends of
    // the way. The other kinds keep what they move in the second line, beside the delay (read only
    // where there is one); what ends a tween comes in the third; the lifelines, the object and the
    // duration in the fourth, which a new tween writes, but its steps only read after a death in
    // their bucket (or with a delay).
    // A slot is reused only once its entry has left the list and it has been settled, so that an
    // entry always speaks of its own tween: Dead (ended, listed, not settled yet), then Settled
    // (listed) or Unlisted (not settled yet), then Free.
    enum class State : std::uint8_t { Free, Live, Dead, Settled, Unlisted };
    enum class Kind : std::uint8_t { Accessor, Position, LocalPosition, LocalScale };
    static constexpr std::uint16_t kNoBucket = 0xFFFF;

    std::uint32_t generation = 1;
    State state = State::Free;
    Ease ease = kDefaultEase;
    Kind kind = Kind::Accessor;
    bool unscaled = false;
    double span = 0;  // delay + duration: the elapsed time at which the tween is at its end
    double elapsed = 0;
    // Object::Deaths() when the lifelines were last known alive: they can only have gone when some
    // object died since, and then the manager mostly knows which (TweenManager::Severed).
    std::uint64_t aliveAt = ~std::uint64_t{0};
    glm::vec3 from{0.0f}, to{0.0f};  // Kind Position, LocalPosition, LocalScale
    std::uint16_t guardBucket = kNoBucket, linkBucket = kNoBucket;  // WatchBucket of guard / link
    bool started = false;     // the delay is over and the start value has been read
    bool completing = false;  // at its end value, completion callbacks under way
    bool reports = false;     // has an OnUpdate callback
    bool delayed = false;     // has a delay above zero (`delay`)

    Accessor accessor;  // Kind::Accessor
    double delay = 0;

    const void* target = nullptr;
    std::function<void()> onComplete, onKill;

    Lifeline guard;                   // the transform a transform tween writes into
    Lifeline link;                    // SetLink
    void* object = nullptr;           // what the step writes into: the transform, or a Bound's object
    double duration = 0;              // read only where there is a delay (span is the duration without one)
    std::uint32_t index = 0;          // its place among the slots (for the handles)
    std::function<void()> onUpdate;   // last: only touched where there is one

    bool LiveAs(std::uint32_t gen) const { return generation == gen && state == State::Live; }
    bool Running() const { return state == State::Live; }
    // The delay is read only where there is one.
    double Delay() const { return delayed ? delay : 0.0; }
    // The eased share of a tween with a delay before its end, out of line: few have one.
    [[gnu::noinline]] double DelayedShare() const { return duration > 0 ? EaseValue(ease, (elapsed - delay) / duration) : 1.0; }
    Channel channel() const { return static_cast<Channel>(static_cast<std::uint8_t>(kind) - 1); }
    bool Dropped() const { return (linkBucket != kNoBucket && !link.alive()) || (guardBucket != kNoBucket && !guard.alive()); }
};
// Marks the manager busy while user code may run: dead slots are released, and the list of
// tweens compacted, only once nothing of the manager is on the stack any more.
class TweenManager::Busy {
public:
    explicit Busy(TweenManager& m) : m_(m) { ++m_.busy_; }
    ~Busy() {
        if (--m_.busy_ == 0) m_.Settle();
    }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    TweenManager& m_;
};

// ---------------------------------------------------------------------------------------------
// Handle

bool Tween::IsActive() const { return manager_ && manager_->Live(*this); }

void Tween::Kill(bool complete) const {
    if (!manager_ || !manager_->Live(*this)) return;
    TweenManager::Busy busy(*manager_);
    manager_->Kill(manager_->At(slot_), complete);
}

Tween Tween::SetEase(Ease ease) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) s->ease = ease;
    return *this;
}

Tween Tween::SetDelay(double seconds) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr; s && !s->started) {
        s->delay = std::max(0.0, seconds);
        s->delayed = s->delay > 0.0;
        s->span = s->delay + s->duration;
    }
    return *this;
}

Tween Tween::SetUpdate(bool unscaled) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) s->unscaled = unscaled;
    return *this;
}

Tween Tween::SetTarget(const void* target) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) manager_->SetSlotTarget(*s, target);
    return *this;
}

Tween Tween::SetLink(Object* object) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) {
        if (s->linkBucket != TweenManager::Slot::kNoBucket) manager_->Unwatch(s->linkBucket);
        if (object) {
            s->link = object->lifeline();
            s->linkBucket = manager_->Watch(s->link);
        } else {
            s->link = {};
            s->linkBucket = TweenManager::Slot::kNoBucket;
        }
        // Both lifelines are at hand now: known alive from here on, or read in the next step.
        s->aliveAt = s->Dropped() ? ~std::uint64_t{0} : Object::Deaths();
    }
    return *this;
}

Tween Tween::OnComplete(std::function<void()> callback) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) s->onComplete = std::move(callback);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> callback) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) {
        s->onUpdate = std::move(callback);
        s->reports = static_cast<bool>(s->onUpdate);
    }
    return *this;
}

Tween Tween::OnKill(std::function<void()> callback) const {
    if (auto* s = manager_ ? manager_->Live(*this) : nullptr) s->onKill = std::move(callback);
    return *this;
}

RoutineWait Tween::WaitForCompletion() const {
    return RoutineWait(WaitKind::Until, std::function<bool()>([t = *this] { return !t.IsActive(); }));
}

// ---------------------------------------------------------------------------------------------
// Manager

TweenManager::TweenManager() : told_(Object::Deaths()) {}
TweenManager::~TweenManager() = default;

std::size_t TweenManager::TargetCounts::Home(const void* target) const {
    const auto bits = reinterpret_cast<std::uintptr_t>(target);
    return static_cast<std::size_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32) & (cells_.size() - 1);
}

void TweenManager::TargetCounts::Add(const void* target) {
    if ((used_ + 1) * 2 > cells_.size()) Grow();
    for (std::size_t i = Home(target);; i = (i + 1) & (cells_.size() - 1)) {
        Cell& c = cells_[i];
        if (c.target == target) {
            ++c.count;
            return;
        }
        if (!c.target) {
            c = Cell{target, 1};
            ++used_;
            return;
        }
    }
}

void TweenManager::TargetCounts::Drop(const void* target) {
    const std::size_t mask = cells_.size() - 1;
    std::size_t i = Home(target);
    while (cells_[i].target != target) {
        if (!cells_[i].target) return;  // not counted
        i = (i + 1) & mask;
    }
    if (--cells_[i].count > 0) return;
    // Empty the cell and move back the cells after it that would no longer be found past the gap.
    cells_[i] = Cell{};
    --used_;
    for (std::size_t j = (i + 1) & mask; cells_[j].target; j = (j + 1) & mask) {
        const std::size_t home = Home(cells_[j].target);
        // Cell j stays when its home lies cyclically in (i, j].
        if (i <= j ? (home > i && home <= j) : (home > i || home <= j)) continue;
        cells_[i] = cells_[j];
        cells_[j] = Cell{};
        i = j;
    }
}

std::uint32_t TweenManager::TargetCounts::Count(const void* target) const {
    for (std::size_t i = Home(target);; i = (i + 1) & (cells_.size() - 1)) {
        if (cells_[i].target == target) return cells_[i].count;
        if (!cells_[i].target) return 0;
    }
}

void TweenManager::TargetCounts::Grow() {
    std::vector<Cell> old(cells_.size() * 2);
    old.swap(cells_);
    used_ = 0;
    for (const Cell& c : old)
        if (c.target)
            for (std::uint32_t k = 0; k < c.count; ++k) Add(c.target);
}

std::size_t TweenManager::WatchBucket(const Lifeline& line) {
    return static_cast<std::size_t>(line.slot()) & (kWatchBuckets - 1);
}
std::uint16_t TweenManager::Watch(const Lifeline& line) {
    const std::size_t bucket = WatchBucket(line);
    ++watched_[bucket];
    return static_cast<std::uint16_t>(bucket);
}
void TweenManager::Unwatch(std::uint16_t bucket) { --watched_[bucket]; }

void TweenManager::Severed(const Lifeline& line) {
    const std::uint64_t now = Object::Deaths();
    if (now != told_ + 1) blind_ = now - 1;  // deaths in between were not told
    told_ = now;
    const std::size_t bucket = WatchBucket(line);
    if (watched_[bucket] != 0) deaths_.push_back({now, line, static_cast<std::uint16_t>(bucket)});
}

[[gnu::always_inline]] inline bool TweenManager::DroppedNow(Slot& s) {
    const std::uint64_t now = Object::Deaths();
    if (s.aliveAt == now) return false;
    if (now != told_) {  // deaths since the last told one that were not told
        blind_ = now;
        told_ = now;
    }
    if (s.aliveAt > now || s.aliveAt < blind_) {
        // Never checked, or a death it was not told of since: read the lifelines.
        if (s.Dropped()) return true;
    } else {
        // Told deaths since it was checked, newest first (they are listed in order). The buckets,
        // in the slot's first line, spare the read of its lifelines but for a death in their bucket.
        for (auto d = deaths_.end(); d != deaths_.begin() && (--d)->at > s.aliveAt;) {
            if (d->bucket == s.guardBucket && d->line == s.guard) return true;
            if (d->bucket == s.linkBucket && d->line == s.link) return true;
        }
    }
    s.aliveAt = now;
    return false;
}

void TweenManager::SetSlotTarget(Slot& s, const void* target) {
    if (s.target == target) return;
    if (s.target) targets_.Drop(s.target);
    s.target = target;
    if (target) targets_.Add(target);
}

TweenManager::Slot& TweenManager::At(std::uint32_t index) const { return chunks_[index >> kChunkShift][index & (kChunkSize - 1)]; }

TweenManager::Slot* TweenManager::Live(std::uint32_t index, std::uint32_t generation) const {
    if (index >= slotCount_) return nullptr;
    Slot& s = At(index);
    return s.LiveAs(generation) ? &s : nullptr;
}

Tween TweenManager::Create(Slot*& out) {
    Slot* free;
    if (!freeSlots_.empty()) {
        free = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        if ((slotCount_ & (kChunkSize - 1)) == 0) {
            chunks_.push_back(std::make_unique<Slot[]>(kChunkSize));
            for (std::uint32_t k = 0; k < kChunkSize; ++k) chunks_.back()[k].index = slotCount_ + k;
        }
        free = &At(slotCount_++);
    }
    const std::uint32_t index = free->index;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"  // the layout of plain members is what is checked
    static_assert(offsetof(Slot, accessor) == 64 && offsetof(Slot, target) == 128 && offsetof(Slot, index) + sizeof(std::uint32_t) <= 256,
                  "a vector step reads one line, the end of a tween one more, a new one writes four");
#pragma GCC diagnostic pop
    Slot& s = At(index);
    s.state = Slot::State::Live;
    s.ease = kDefaultEase;
    s.kind = Slot::Kind::Accessor;
    s.unscaled = false;
    s.started = false;
    s.completing = false;
    s.reports = false;
    s.delayed = false;
    s.delay = 0;
    s.duration = 0;
    s.span = 0;
    s.elapsed = 0;
    s.target = nullptr;
    s.object = nullptr;
    s.linkBucket = Slot::kNoBucket;
    s.aliveAt = ~std::uint64_t{0};
    active_.push_back({&s, nullptr});
    ++live_;
    out = &s;
    return Tween(this, index, s.generation);
}

void TweenManager::Capture(Slot& s, void* object) {
    if (s.kind == Slot::Kind::Accessor) std::visit([object](auto& a) { a.Capture(object); }, s.accessor);
    else s.from = ReadVector(*static_cast<Transform*>(object), s.channel());
}

namespace {
// The other kinds, out of line: the steps of moving transforms, most of every frame, then need
// no frame of their own.
[[gnu::noinline]] void ApplyAny(Accessor& accessor, void* object, bool atEnd, double share) {
    std::visit([object, atEnd, share](auto& a) { a.Apply(object, atEnd, share); }, accessor);
}
}  // namespace

[[gnu::always_inline]] inline void TweenManager::Apply(Slot& s, void* object, bool atEnd) {
    // Without a delay the time since the start is the elapsed time itself (less a zero delay), and
    // the duration is the span (a zero delay plus the duration).
    double share = 1.0;
    if (!atEnd) {
        if (!s.delayed) {
            if (s.span > 0) share = EaseValue(s.ease, s.elapsed / s.span);
        } else {
            share = s.DelayedShare();
        }
    }
    if (s.kind == Slot::Kind::Accessor) {
        ApplyAny(s.accessor, object, atEnd, share);
        return;
    }
    Transform& t = *static_cast<Transform*>(object);
    const glm::vec3 v = atEnd ? s.to : Lerp(s.from, s.to, share);
    if (s.kind == Slot::Kind::LocalPosition) t.SetLocalPosition(v);
    else if (s.kind == Slot::Kind::Position) t.SetPosition(v);
    else t.SetLocalScale(v);
}

void TweenManager::CallOnUpdate(Slot& s) {
    if (s.reports && s.Running()) s.onUpdate();
}

void TweenManager::Update(double scaledDelta, double unscaledDelta) {
    if (updating_) return;
    updating_ = true;
    {
        Busy busy(*this);
        // Tweens started from the callbacks below are appended and wait for the next frame.
        // Every tween listed now was checked at or after the previous pass began (or is checked
        // in full): deaths told before that concern none of them any more.
        std::erase_if(deaths_, [this](const Death& d) { return d.at <= passAt_; });
        passAt_ = Object::Deaths();
        const std::size_t n = active_.size();
        // Ended tweens leave the list as the pass goes: those still running move down to `kept`,
        // and the place a running one left is cleared (no slot), so that the searches callbacks may
        // run (KillTweens, IsTweening) find each tween once: between `kept` and the current entry
        // there are only ended tweens and cleared places.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < n; ++i) {
            // The slots and transforms of a tall tower lie far apart: ask for those of the next
            // steps early, so that they arrive while this one runs.
            if (i + 2 < n) Prefetch(active_[i + 2].at, 2);
            // (A fetch of a null object's lines is a hint to nowhere: no fault, no value.)
            if (i + 1 < n) Prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(active_[i + 1].object) + 80), 3);
            const Entry e = active_[i];
            Slot& s = *e.at;
            if (s.Running()) {
                // A throwing getter, setter or callback ends its own tween; the frame goes on.
                for (bool failed = false;;) {
                    try {
                        if (!failed) Advance(e, s, scaledDelta, unscaledDelta);
                        else if (s.Running()) Finish(s, false);
                        break;
                    } catch (const std::exception& ex) {
                        LogCallbackError(ex.what());
                    } catch (...) {
                        LogCallbackError("unknown exception");
                    }
                    if (failed) break;
                    failed = true;
                }
                if (s.Running()) {
                    if (kept != i) {
                        active_[kept] = e;
                        active_[i] = Entry{};
                    }
                    ++kept;
                    continue;
                }
            }
            Unlist(s);
            --dead_;
        }
        if (kept < n) {
            active_.erase(active_.begin() + static_cast<std::ptrdiff_t>(kept), active_.begin() + static_cast<std::ptrdiff_t>(n));
        }
    }
    updating_ = false;
}

[[gnu::always_inline]] inline void TweenManager::Advance(const Entry& e, Slot& s, double scaledDelta, double unscaledDelta) {
    // The slot stays where it is, and is not reused while its entry is listed, so `s` stays valid
    // and is this tween's while user code runs; whether it still runs is told by its state.
    if (DroppedNow(s)) {
        Finish(s, false);
        return;
    }
    s.elapsed += s.unscaled ? unscaledDelta : scaledDelta;
    if (!s.started) {
        if (s.elapsed + kTimeEpsilon < s.Delay()) return;
        s.started = true;
        Capture(s, e.object);
        // The getter is user code: it may have ended the tween or destroyed its link.
        if (!s.Running()) return;
        if (s.Dropped()) {
            Finish(s, false);
            return;
        }
    }
    const bool atEnd = s.elapsed + kTimeEpsilon >= s.span;
    if (atEnd) s.completing = true;
    Apply(s, e.object, atEnd);
    CallOnUpdate(s);
    if (atEnd && s.Running()) Finish(s, true);
}

void TweenManager::Kill(Slot& s, bool complete) {
    if (s.state != Slot::State::Live) return;
    if (!complete || s.Dropped()) {
        Finish(s, false);
        return;
    }
    if (s.completing) return;  // already on its way to the end: a second completion adds nothing
    const std::uint32_t generation = s.generation;
    s.completing = true;
    s.started = true;
    Apply(s, s.object, true);
    CallOnUpdate(s);
    if (s.LiveAs(generation)) Finish(s, true);
}

void TweenManager::Finish(Slot& s, bool completed) {
    if (s.state != Slot::State::Live) return;
    // Dead from here on: handles read inactive and every call on them does nothing. The slot and
    // its callbacks stay until Settle, since one of them may be running right now.
    s.state = Slot::State::Dead;
    ++s.generation;
    if (s.target) targets_.Drop(s.target);
    if (s.guardBucket != Slot::kNoBucket) Unwatch(s.guardBucket);
    if (s.linkBucket != Slot::kNoBucket) Unwatch(s.linkBucket);
    --live_;
    ++dead_;
    releaseWork_.push_back(&s);
    if (completed && s.onComplete) s.onComplete();
    if (s.onKill) s.onKill();
}

void TweenManager::Settle() {
    ++busy_;
    while (!releaseWork_.empty()) {
        Slot& s = *releaseWork_.back();
        releaseWork_.pop_back();
        // Destroying the callbacks may run destructors that use the tweens: move them out first.
        // Most are empty; a kept guard costs nothing and is mostly the next tween's own (a slot is
        // soon reused, often for the same transform), so it stays until the slot is reused.
        Accessor accessor;
        if (s.accessor.index() != 0) accessor.swap(s.accessor);
        std::function<void()> onComplete, onUpdate, onKill;
        if (s.onComplete) onComplete.swap(s.onComplete);
        if (s.reports) onUpdate.swap(s.onUpdate);
        if (s.onKill) onKill.swap(s.onKill);
        s.link = {};
        s.linkBucket = Slot::kNoBucket;
        if (s.state == Slot::State::Unlisted) {
            s.state = Slot::State::Free;
            freeSlots_.push_back(&s);
        } else {
            s.state = Slot::State::Settled;
        }
    }
    // Outside the frame, compact only once the dead make up a good share, so that killing many
    // tweens one by one stays linear.
    if (dead_ > 0 && dead_ * 4 >= active_.size()) Compact();
    --busy_;
}

void TweenManager::Unlist(Slot& s) {
    if (s.state == Slot::State::Dead) {
        s.state = Slot::State::Unlisted;
    } else if (s.state == Slot::State::Settled) {
        s.state = Slot::State::Free;
        freeSlots_.push_back(&s);
    }
}

void TweenManager::Compact() {
    std::size_t w = 0;
    for (std::size_t r = 0; r < active_.size(); ++r) {
        const Entry e = active_[r];
        if (!e.at) continue;
        if (e.at->Running()) active_[w++] = e;
        else Unlist(*e.at);
    }
    active_.resize(w);
    dead_ = 0;
}

void TweenManager::TweensOf(const void* target, std::uint32_t count, std::vector<Found>& out) const {
    // Every live tween is listed in active_. A target's tweens are mostly among the latest made:
    // the search goes from the newest back and stops at the last of them, so that it costs what
    // the target has, not what every object of the scene has.
    out.clear();
    for (std::size_t i = active_.size(); i-- > 0 && out.size() < count;) {
        Slot* s = active_[i].at;
        if (s && s->Running() && s->target == target) out.push_back({s, s->generation});
    }
    std::reverse(out.begin(), out.end());
}

int TweenManager::KillTweensOf(const void* target, bool complete) {
    const std::uint32_t tweens = target ? targets_.Count(target) : 0;
    if (tweens == 0) return 0;
    Busy busy(*this);
    // Those of the target when the call began, in the order they were made; each is looked at
    // again when its turn comes, as the callbacks of the ones before may have changed it.
    std::vector<Found> found;
    TweensOf(target, tweens, found);
    int count = 0;
    for (const Found& f : found) {
        Slot& s = *f.at;
        if (!s.LiveAs(f.generation) || s.target != target) continue;
        // A tween whose link is gone belongs to a dead object that merely shared the address.
        if (s.Dropped()) {
            Finish(s, false);
            continue;
        }
        ++count;
        Kill(s, complete);
    }
    return count;
}

bool TweenManager::IsTweening(const void* target) const {
    const std::uint32_t tweens = target ? targets_.Count(target) : 0;
    for (std::size_t i = active_.size(), seen = 0; i-- > 0 && seen < tweens;) {
        const Slot* s = active_[i].at;
        if (!s || !s->Running() || s->target != target) continue;
        if (!s->Dropped()) return true;
        ++seen;
    }
    return false;
}

void TweenManager::KillAll(bool complete) {
    Busy busy(*this);
    const std::size_t n = active_.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (Slot* s = active_[i].at; s && s->Running()) Kill(*s, complete);
    }
}

// ---------------------------------------------------------------------------------------------
// Creation

namespace {
template <class T>
Accessor MakeGetSet(std::function<T()> getter, std::function<void(T)> setter, T end) {
    if (!getter || !setter) throw std::invalid_argument("tween: the getter and the setter are required");
    GetSet<T> a;
    // Braces, not parentheses: clang before 16 cannot make an aggregate from a parenthesised list.
    a.fn = std::make_unique<typename GetSet<T>::Functions>(typename GetSet<T>::Functions{std::move(getter), std::move(setter)});
    a.end = end;
    return a;
}
}  // namespace

template <class A>
Tween TweenManager::Start(A&& accessor, double duration, void* object, const Lifeline* guard) {
    Slot* s = nullptr;
    Tween t = Create(s);
    s->accessor = std::forward<A>(accessor);
    s->duration = std::max(0.0, duration);
    s->span = s->duration;  // no delay yet: 0 + duration
    s->object = object;
    active_.back().object = object;
    if (guard) {
        s->guard = *guard;
        s->guardBucket = Watch(*guard);
        // Read here, where it was just asked for, instead of in the first step.
        if (guard->alive()) s->aliveAt = Object::Deaths();
    } else {
        s->guard = {};
        s->guardBucket = Slot::kNoBucket;
        s->aliveAt = Object::Deaths();
    }
    return t;
}

template <TweenableValue T>
Tween TweenManager::To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter, T end,
                       double duration) {
    return Start(MakeGetSet<T>(std::move(getter), std::move(setter), end), duration);
}

Tween TweenManager::Value(float from, float to, double duration, std::function<void(float)> setter) {
    if (!setter) throw std::invalid_argument("tween: the setter is required");
    return Start(PlainValue{std::move(setter), from, to}, duration);
}

Tween TweenManager::DelayedCall(double seconds, std::function<void()> callback, bool ignoreTimeScale) {
    Tween t = Start(NoValue{}, 0);
    return t.SetDelay(seconds).SetUpdate(ignoreTimeScale).OnComplete(std::move(callback));
}

template <class A>
Tween TweenManager::Guarded(Transform* transform, A&& accessor, double duration) {
    const Lifeline guard = transform->lifeline();
    Tween t = Start(std::forward<A>(accessor), duration, transform, &guard);
    SetSlotTarget(At(t.slot_), transform);
    return t;
}

template <BindableValue T>
Tween TweenManager::Bound(void* object, T (*get)(const void*), void (*set)(void*, T), T end, double duration) {
    if (!object) return {};
    if (!get || !set) throw std::invalid_argument("tween: the getter and the setter are required");
    return Start(engine::Bound<T>{get, set, T{}, end}, duration, object);
}

Tween TweenManager::TransformTo(Transform* transform, TransformChannel channel, glm::vec3 end, double duration) {
    if (!transform) return {};
    if (!IsVectorChannel(channel)) {
        // A rotation given as a vector is Euler degrees.
        return TransformTo(transform, channel, Transform::Euler(end), duration);
    }
    Tween t = Guarded(transform, NoValue{}, duration);
    Slot& s = At(t.slot_);
    s.kind = static_cast<Slot::Kind>(static_cast<std::uint8_t>(channel) + 1);
    s.to = end;
    return t;
}

Tween TweenManager::TransformAxisTo(Transform* transform, TransformChannel channel, int axis, float end, double duration) {
    if (!transform) return {};
    if (!IsVectorChannel(channel)) throw std::invalid_argument("tween: a single axis of a rotation cannot be tweened");
    if (axis < 0 || axis > 2) throw std::invalid_argument("tween: the axis must be 0, 1 or 2");
    return Guarded(transform, TransformAxis{channel, static_cast<std::int8_t>(axis), 0.0f, end}, duration);
}

Tween TweenManager::TransformTo(Transform* transform, TransformChannel channel, glm::quat end, double duration) {
    if (!transform) return {};
    if (IsVectorChannel(channel)) throw std::invalid_argument("tween: a rotation needs a rotation channel");
    TransformRotation turn;
    turn.end = glm::normalize(end);
    turn.world = channel == TransformChannel::Rotation;
    return Guarded(transform, turn, duration);
}

// ---------------------------------------------------------------------------------------------
// Helpers on the current engine

namespace {
TweenManager& Tweens() { return Engine::Current().tweens(); }
}  // namespace

template <TweenableValue T>
Tween To(std::type_identity_t<std::function<T()>> getter, std::type_identity_t<std::function<void(T)>> setter, T end, double duration) {
    return Tweens().To<T>(std::move(getter), std::move(setter), end, duration);
}

// The one instantiation of each value type a tween can drive (those of the accessor variant).
#define TOWER_TWEEN_TO(T)                                                                                                                  \
    template Tween TweenManager::To<T>(std::type_identity_t<std::function<T()>>, std::type_identity_t<std::function<void(T)>>, T, double); \
    template Tween To<T>(std::type_identity_t<std::function<T()>>, std::type_identity_t<std::function<void(T)>>, T, double);
TOWER_TWEEN_TO(float)
TOWER_TWEEN_TO(double)
TOWER_TWEEN_TO(glm::vec2)
TOWER_TWEEN_TO(glm::vec3)
TOWER_TWEEN_TO(glm::vec4)
TOWER_TWEEN_TO(glm::quat)
#undef TOWER_TWEEN_TO

template <BindableValue T>
Tween TweenBound(void* object, T (*get)(const void*), void (*set)(void*, T), T end, double duration) {
    return Tweens().Bound<T>(object, get, set, end, duration);
}
#define TOWER_TWEEN_BOUND(T)                                                                           \
    template Tween TweenManager::Bound<T>(void*, T (*)(const void*), void (*)(void*, T), T, double); \
    template Tween TweenBound<T>(void*, T (*)(const void*), void (*)(void*, T), T, double);
TOWER_TWEEN_BOUND(float)
TOWER_TWEEN_BOUND(glm::vec2)
#undef TOWER_TWEEN_BOUND

Tween TweenValue(float from, float to, double duration, std::function<void(float)> setter) {
    return Tweens().Value(from, to, duration, std::move(setter));
}
Tween DelayedCall(double seconds, std::function<void()> callback, bool ignoreTimeScale) {
    return Tweens().DelayedCall(seconds, std::move(callback), ignoreTimeScale);
}

int KillTweens(const void* target, bool complete) { return Tweens().KillTweensOf(target, complete); }
bool IsTweening(const void* target) { return Tweens().IsTweening(target); }

}  // namespace engine
