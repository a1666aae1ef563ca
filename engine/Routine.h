#pragma once
// Routines over frames on C++20 coroutines.
//
//   engine::Routine Walk(Ref<Actor> self, int steps) {    // parameters by value
//       for (int i = 0; i < steps; ++i) co_await engine::WaitForSeconds(0.5);
//   }
//   auto handle = behaviour->StartCoroutine(Walk(this, 3));
//   co_await handle;                                      // from another routine
//
// A routine runs synchronously up to its first suspension, then resumes at most once per frame
// phase it waits for. Every routine belongs to a Behaviour and dies with it: stopping it, or
// destroying or deactivating its owner, destroys its frame (releasing its locals) at once, or as
// soon as it suspends when it is the routine currently running.
//
// Two traps: a capturing lambda that is itself a coroutine dies before its frame (write routines
// as member or free functions taking parameters by value), and a routine that touches an object
// other than its owner must hold a Ref to it and check it after every suspension.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

class Behaviour;
class RoutineScheduler;

class Routine {
public:
    struct promise_type {
        RoutineScheduler* scheduler = nullptr;
        std::uint32_t slot = 0;

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            if (handle_) handle_.destroy();
            handle_ = std::exchange(o.handle_, {});
        }
        return *this;
    }
    ~Routine() {
        if (handle_) handle_.destroy();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

    Handle Release() { return std::exchange(handle_, {}); }
    explicit operator bool() const { return static_cast<bool>(handle_); }

private:
    Handle handle_;
};

// Weak handle to a started routine. Empty, finished and stopped routines are "not running".
// Awaiting a handle waits until the routine ends; awaiting one that is not running lasts one frame.
class RoutineHandle {
public:
    RoutineHandle() = default;
    RoutineHandle(RoutineScheduler* s, std::uint32_t slot, std::uint32_t generation)
        : scheduler_(s), slot_(slot), generation_(generation) {}

    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    void Stop() const;  // same as the owner's StopCoroutine(handle)

    RoutineScheduler* scheduler() const { return scheduler_; }
    std::uint32_t slot() const { return slot_; }
    std::uint32_t generation() const { return generation_; }
    bool operator==(const RoutineHandle&) const = default;

private:
    RoutineScheduler* scheduler_ = nullptr;
    std::uint32_t slot_ = 0;
    std::uint32_t generation_ = 0;
};

// What a change wait holds on to (waits may outlive the signal): the count of raises, and the
// routines waiting now, which the next raise tells, so that they need not look every frame.
struct ChangeCell {
    struct Listener {
        RoutineScheduler* scheduler;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    std::uint64_t count = 0;
    std::vector<Listener> listeners;
};

// A count of changes that routines can wait on instead of polling state every frame. Whoever owns
// the state raises it on every change (raising when nothing really changed only costs a wake-up);
// destroying the signal raises it too, so that waiters wake and find the owner gone.
class ChangeSignal {
public:
    ChangeSignal() : cell_(std::make_shared<ChangeCell>()) {}
    ~ChangeSignal() { Raise(); }
    ChangeSignal(const ChangeSignal&) = delete;
    ChangeSignal& operator=(const ChangeSignal&) = delete;

    void Raise();
    std::uint64_t Count() const { return cell_->count; }
    const std::shared_ptr<ChangeCell>& Cell() const { return cell_; }

private:
    std::shared_ptr<ChangeCell> cell_;
};

enum class WaitKind : std::uint8_t { NextFrame, Seconds, SecondsRealtime, EndOfFrame, FixedUpdate, Until, Routine };

// The one awaiter type behind every wait: it tells the scheduler what the routine waits for.
struct RoutineWait {
    WaitKind kind = WaitKind::NextFrame;
    double seconds = 0;
    std::function<bool()> predicate;     // Until
    RoutineHandle other;                 // Routine
    std::shared_ptr<ChangeCell> signal;  // NextFrame, skipped until the signal is raised
    std::uint64_t signalSeen = 0;
    bool poll = false;  // Seconds, again and again until the signal is raised
    bool (*wakeTest)(const void*) = nullptr;  // NextFrame on a signal: asked before resuming
    const void* wakeContext = nullptr;
    bool (*look)(void*) = nullptr;  // Seconds: asked when due, renewed while it answers false
    void* lookContext = nullptr;

    explicit RoutineWait(WaitKind k, double s = 0) : kind(k), seconds(s) {}
    explicit RoutineWait(const ChangeSignal& s) : kind(WaitKind::NextFrame), signal(s.Cell()), signalSeen(s.Count()) {}
    RoutineWait(WaitKind k, std::function<bool()> p) : kind(k), predicate(std::move(p)) {}
    RoutineWait(WaitKind k, RoutineHandle h) : kind(k), other(h) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

inline RoutineWait NextFrame() { return RoutineWait(WaitKind::NextFrame); }
// Resumes in the first frame after this one in which `signal` has been raised since the wait
// began. Until then the routine keeps its place among the NextFrame waits, so it runs exactly where
// a routine that polls, every frame, state that changes only with the signal would act.
inline RoutineWait WaitForChange(const ChangeSignal& signal) { return RoutineWait(signal); }
// The same for a routine that, woken, looks at some state and waits again unless it changed
// enough: the look is `wake(context)`, asked where the routine would resume, and the routine
// resumes only when it answers true; a false answer goes on waiting in the same place, from that
// frame, as the routine waiting again would. `wake` must only read, and answer what the routine
// would find.
inline RoutineWait WaitForChange(const ChangeSignal& signal, bool (*wake)(const void*), const void* context) {
    RoutineWait wait(signal);
    wait.wakeTest = wake;
    wait.wakeContext = context;
    return wait;
}
// What `while (!state) co_await WaitForSeconds(seconds);` does for state that changes only with
// `signal`, without running the routine at every look: the wait is renewed at each of the moments
// the loop would look, and the routine resumes at the first of them after the signal was raised
// since the wait began (so at the same frame, and in the same order, as the loop).
inline RoutineWait PollUntilChange(double seconds, const ChangeSignal& signal) {
    RoutineWait wait(signal);
    if (seconds > 0) {
        wait.kind = WaitKind::Seconds;
        wait.seconds = seconds;
        wait.poll = true;
    }
    return wait;
}
// What `do co_await WaitForSeconds(seconds); while (!look(context));` does, without running the
// routine for the looks that answer false: `look(context)` is asked at each moment the loop would
// resume, and the wait is renewed from there (taking the place a new wait would) until it answers
// true, when the routine resumes. The look stands for the routine's own, side effects and all (it
// may draw random numbers), but must not start, stop or resume routines. A wait of 0 or less
// lasts one frame and does not look: the routine looks itself.
inline RoutineWait LookEvery(double seconds, bool (*look)(void*), void* context) {
    RoutineWait wait(WaitKind::Seconds, seconds);
    wait.look = look;
    wait.lookContext = context;
    return wait;
}
// Scaled time; a wait of 0 (or less) still lasts one frame. Does not advance while timeScale is 0.
inline RoutineWait WaitForSeconds(double seconds) { return RoutineWait(WaitKind::Seconds, seconds); }
// Unscaled (real) time; advances whatever the time scale.
inline RoutineWait WaitForSecondsRealtime(double seconds) { return RoutineWait(WaitKind::SecondsRealtime, seconds); }
inline RoutineWait WaitForEndOfFrame() { return RoutineWait(WaitKind::EndOfFrame); }
inline RoutineWait WaitForFixedUpdate() { return RoutineWait(WaitKind::FixedUpdate); }
// Checked once per frame, first in the frame after the suspension.
inline RoutineWait WaitUntil(std::function<bool()> pred) { return RoutineWait(WaitKind::Until, std::move(pred)); }
inline RoutineWait WaitWhile(std::function<bool()> pred) {
    return RoutineWait(WaitKind::Until, std::function<bool()>([p = std::move(pred)] { return !p(); }));
}

inline RoutineWait operator co_await(RoutineHandle h) { return RoutineWait(WaitKind::Routine, h); }

}  // namespace engine
