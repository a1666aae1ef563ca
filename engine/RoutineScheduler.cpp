#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <bit>
#include <exception>

#include "engine/Log.h"

namespace engine {
namespace {
// Sums of frame deltas drift by a few ulps; a wait that is due within this margin is due.
constexpr double kTimeEpsilon = 1e-9;

bool Later(const auto& a, const auto& b) { return a.wake > b.wake || (a.wake == b.wake && a.seq > b.seq); }
}  // namespace

void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("routine stopped by an exception: {0}", e.what());
    } catch (...) {
        Log::Error("routine stopped by an unknown exception");
    }
}

bool RoutineHandle::IsRunning() const { return scheduler_ && scheduler_->IsRunning(*this); }
void RoutineHandle::Stop() const {
    if (scheduler_) scheduler_->Stop(*this);
}

void RoutineWait::await_suspend(Routine::Handle h) { h.promise().scheduler->Suspend(h.promise().slot, *this); }

void ChangeSignal::Raise() {
    ++cell_->count;
    if (cell_->listeners.empty()) return;
    // Told once: a routine that waits again listens again.
    std::vector<ChangeCell::Listener> listeners;
    listeners.swap(cell_->listeners);
    for (const auto& l : listeners) l.scheduler->Signalled(l.slot, l.generation);
    if (cell_->listeners.empty()) {
        listeners.clear();
        cell_->listeners.swap(listeners);  // keep the capacity
    }
}

RoutineScheduler::~RoutineScheduler() {
    // Signals may outlive the scheduler: none may tell it anything any more.
    for (std::uint32_t i = 0; i < slots_.size(); ++i) StopListening(i);
    for (auto& s : slots_) {
        if (s.state != SlotState::Free && s.handle) s.handle.destroy();
    }
}

// A cell lists a slot of this scheduler only while that slot's wait holds the cell.
void RoutineScheduler::Listen(std::uint32_t idx) {
    Slot& s = slots_[idx];
    s.signal->listeners.push_back({this, idx, s.generation});
}

void RoutineScheduler::StopListening(std::uint32_t idx) {
    Slot& s = slots_[idx];
    if (!s.signal) return;
    std::erase_if(s.signal->listeners, [&](const ChangeCell::Listener& l) { return l.scheduler == this && l.slot == idx; });
}

void RoutineScheduler::Signalled(std::uint32_t idx, std::uint32_t generation) {
    // Listeners are this scheduler's own slots, so the record is there.
    if (nextWaits_[idx].waiting == generation) {
        nextWaits_[idx].signalled = generation;
        nextFrameMayResume_ = true;
    }
}

void RoutineScheduler::QueueNextFrame(std::uint32_t idx) {
    Slot& s = slots_[idx];
    NextWait& w = nextWaits_[idx];
    w.waiting = s.generation;
    w.since = s.waitFrame;
    w.change = s.signal != nullptr;
    w.signalled = 0;
    if (!w.change) nextFrameMayResume_ = true;
    nextFrame_.push_back(Entry{idx, s.generation});
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    RoutineHandle h = Create(std::move(routine), owner);
    Run(h);
    return h;
}

RoutineHandle RoutineScheduler::Create(Routine routine, Behaviour* owner) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    if (slots_.empty()) slots_.emplace_back();  // slot 0 stays unused so that 0 means "none"
    std::uint32_t idx;
    if (!freeSlots_.empty()) {
        idx = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        idx = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    }
    if (nextWaits_.size() < slots_.size()) nextWaits_.resize(slots_.size());
    Slot& s = slots_[idx];
    s.handle = handle;
    s.owner = owner;
    s.state = SlotState::Waiting;
    s.waitKind = WaitKind::NextFrame;
    s.stopRequested = false;
    s.predicate = nullptr;
    handle.promise().scheduler = this;
    handle.promise().slot = idx;
    ++live_;
    return RoutineHandle(this, idx, s.generation);
}

void RoutineScheduler::Run(const RoutineHandle& h) {
    if (IsRunning(h) && slots_[h.slot()].state == SlotState::Waiting) Resume(h.slot());
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) const {
    if (h.scheduler() != this || h.slot() == 0 || h.slot() >= slots_.size()) return false;
    const Slot& s = slots_[h.slot()];
    return s.generation == h.generation() && s.state != SlotState::Free;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
    if (!IsRunning(h)) return;
    Slot& s = slots_[h.slot()];
    if (s.state == SlotState::Running) {
        s.stopRequested = true;  // released as soon as it suspends
        return;
    }
    Release(h.slot());
}

void RoutineScheduler::Resume(std::uint32_t idx) {
    slots_[idx].state = SlotState::Running;
    nextWaits_[idx].waiting = 0;
    const std::uint32_t previous = running_;
    running_ = idx;
    const std::coroutine_handle<> handle = slots_[idx].handle;  // slots_ may grow during resume
    handle.resume();
    running_ = previous;
    Slot& s = slots_[idx];
    if (handle.done()) Finish(idx);
    else if (s.stopRequested) Release(idx);
}

void RoutineScheduler::Suspend(std::uint32_t idx, RoutineWait& wait) {
    Slot& s = slots_[idx];
    s.state = SlotState::Waiting;
    s.waitKind = wait.kind;
    s.waitFrame = frame_;
    // The wait read the signal's count when it was made: raised since then (nothing can come in
    // between today), it is due at once instead of listening.
    bool raised = false;
    const std::shared_ptr<ChangeCell> noSignal;
    const std::shared_ptr<ChangeCell>& changeSignal = wait.poll ? noSignal : wait.signal;
    if (wait.poll) {
        s.pollSignal = wait.signal;
        s.pollSeen = wait.signalSeen;
        s.pollSeconds = wait.seconds;
    } else {
        s.pollSignal.reset();
    }
    if (changeSignal || s.signal) {
        StopListening(idx);
        s.signal = changeSignal;
        raised = s.signal && s.signal->count != wait.signalSeen;
        if (s.signal && !raised) Listen(idx);
    }
    const Entry e{idx, s.generation};
    switch (wait.kind) {
        case WaitKind::NextFrame:
            QueueNextFrame(idx);
            if (raised) {
                nextWaits_[idx].signalled = s.generation;
                nextFrameMayResume_ = true;
            }
            break;
        case WaitKind::Seconds:
            if (wait.seconds <= 0) {
                s.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else PushTimed(scaled_, scaledNow_ + wait.seconds, idx);
            break;
        case WaitKind::SecondsRealtime:
            if (wait.seconds <= 0) {
                s.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else PushTimed(unscaled_, unscaledNow_ + wait.seconds, idx);
            break;
        case WaitKind::EndOfFrame: endOfFrame_.push_back(e); break;
        case WaitKind::FixedUpdate: fixed_.push_back(e); break;
        case WaitKind::Until:
            s.predicate = &wait.predicate;
            until_.push_back(e);
            break;
        case WaitKind::Routine:
            if (!IsRunning(wait.other) || wait.other.slot() == idx) {
                s.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else {
                Slot& other = slots_[wait.other.slot()];
                other.waiters.push_back(idx);
                other.waiterGenerations.push_back(s.generation);
            }
            break;
    }
}

RoutineScheduler::TimedQueue::TimedQueue() : slices_(static_cast<std::size_t>(kSlices)) {}

void RoutineScheduler::TimedQueue::Place(const TimedEntry& e, std::int64_t slice) {
    const std::size_t i = Index(slice);
    Slice& s = slices_[i];
    if (s.entries.empty()) occupied_[i / 64] |= std::uint64_t{1} << (i % 64);
    else if (Later(s.entries.back(), e)) s.sorted = false;
    s.entries.push_back(e);
    ++onWheel_;
}

void RoutineScheduler::TimedQueue::Push(const TimedEntry& e) {
    ++size_;
    // Slices follow end times (x grows with wake), so that every entry of a slice comes before
    // every entry of a later one. An end before the first slice (due already) joins the first.
    const double x = e.wake * kSlicesPerSecond;
    if (!(x < static_cast<double>(first_ + kSlices))) {  // beyond reach (or not a number)
        far_.push_back(e);
        std::push_heap(far_.begin(), far_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
        return;
    }
    Place(e, x <= static_cast<double>(first_) ? first_ : static_cast<std::int64_t>(x));  // x > first_ >= 0: truncation floors
}

void RoutineScheduler::TimedQueue::Turn(std::int64_t to) {
    first_ = to;
    while (!far_.empty()) {
        const double x = far_.front().wake * kSlicesPerSecond;
        if (!(x < static_cast<double>(first_ + kSlices))) break;
        std::pop_heap(far_.begin(), far_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
        Place(far_.back(), x <= static_cast<double>(first_) ? first_ : static_cast<std::int64_t>(x));
        far_.pop_back();
    }
}

std::int64_t RoutineScheduler::TimedQueue::NextOccupied() const {
    const std::size_t from = Index(first_);
    std::size_t w = from / 64;
    std::uint64_t bits = occupied_[w] & (~std::uint64_t{0} << (from % 64));
    for (std::size_t n = 0; n <= kWords; ++n) {
        if (bits) {
            const std::size_t i = w * 64 + static_cast<std::size_t>(std::countr_zero(bits));
            return first_ + static_cast<std::int64_t>((i - from) & static_cast<std::size_t>(kSlices - 1));
        }
        w = (w + 1) % kWords;
        bits = occupied_[w];
    }
    return first_ + kSlices;  // none (the wheel is empty)
}

bool RoutineScheduler::TimedQueue::PopDue(double limit, TimedEntry& out) {
    if (size_ == 0) return false;
    if (onWheel_ > 0) {
        // Most looks end here: the first slice is in order and its first entry answers.
        const std::size_t i = Index(first_);
        Slice& s = slices_[i];
        if (!s.entries.empty() && s.sorted) {
            const TimedEntry& e = s.entries[s.head];
            if (e.wake > limit) return false;
            out = e;
            Took(i);
            return true;
        }
    }
    return PopDueSlow(limit, out);
}

void RoutineScheduler::TimedQueue::Took(std::size_t i) {
    Slice& s = slices_[i];
    --size_;
    --onWheel_;
    if (++s.head == s.entries.size()) {
        s.entries.clear();
        s.head = 0;
        occupied_[i / 64] &= ~(std::uint64_t{1} << (i % 64));
    }
}

void RoutineScheduler::TimedQueue::Sort(Slice& s) {
    std::sort(s.entries.begin() + static_cast<std::ptrdiff_t>(s.head), s.entries.end(),
              [](const auto& a, const auto& b) { return Later(b, a); });
    s.sorted = true;
}

bool RoutineScheduler::TimedQueue::PopDueSlow(double limit, TimedEntry& out) {
    // An entry of a slice after the first is due only if the limit reaches that slice.
    const double reach = limit * kSlicesPerSecond;
    for (;;) {
        if (onWheel_ > 0) {
            const std::size_t i = Index(first_);
            Slice& s = slices_[i];
            if (!s.entries.empty()) {
                if (!s.sorted) Sort(s);
                const TimedEntry& e = s.entries[s.head];
                if (e.wake > limit) return false;
                out = e;
                Took(i);
                return true;
            }
            const std::int64_t next = NextOccupied();
            if (!(reach >= static_cast<double>(next))) return false;
            Turn(next);
            continue;
        }
        // Nothing on the wheel: move it up to the limit at once, taking in what comes in reach.
        if (reach >= static_cast<double>(first_ + 1) && reach < 0x1p62) Turn(static_cast<std::int64_t>(reach));
        if (onWheel_ > 0) continue;
        // What is left lies beyond the wheel, and is due only for a limit beyond it too.
        if (far_.empty() || far_.front().wake > limit) return false;
        std::pop_heap(far_.begin(), far_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
        out = far_.back();
        far_.pop_back();
        --size_;
        return true;
    }
}

void RoutineScheduler::PushTimed(TimedQueue& queue, double wake, std::uint32_t idx) {
    queue.Push({wake, ++seq_, idx, slots_[idx].generation});
}

bool RoutineScheduler::Valid(const Entry& e, WaitKind kind) const {
    const Slot& s = slots_[e.slot];
    return s.generation == e.generation && s.state == SlotState::Waiting && s.waitKind == kind;
}

void RoutineScheduler::Finish(std::uint32_t idx) {
    // Free the slot first, so that waiters resumed below see the routine as ended.
    std::vector<std::uint32_t> waiters, generations;
    waiters.swap(slots_[idx].waiters);
    generations.swap(slots_[idx].waiterGenerations);
    const auto handle = slots_[idx].handle;
    slots_[idx].handle = {};
    handle.destroy();
    Release(idx);
    for (std::size_t i = 0; i < waiters.size(); ++i) {
        if (Valid(Entry{waiters[i], generations[i]}, WaitKind::Routine)) Resume(waiters[i]);
    }
}

void RoutineScheduler::Release(std::uint32_t idx) {
    Slot& s = slots_[idx];
    if (s.state == SlotState::Free) return;
    if (s.handle) {
        // Mark free before destroying: destructors of the frame's locals may stop other routines.
        const auto handle = s.handle;
        s.handle = {};
        s.state = SlotState::Free;
        handle.destroy();
        WakeWaiters(idx, false);
    }
    StopListening(idx);
    if (nextWaits_[idx].waiting) nextFrameMayResume_ = true;  // so that the next scan drops its entry
    nextWaits_[idx] = NextWait{};
    Slot& slot = slots_[idx];
    slot.pollSignal.reset();
    slot.state = SlotState::Free;
    slot.owner = nullptr;
    slot.predicate = nullptr;
    slot.signal.reset();
    slot.stopRequested = false;
    slot.waiters.clear();
    slot.waiterGenerations.clear();
    ++slot.generation;
    freeSlots_.push_back(idx);
    --live_;
}

void RoutineScheduler::WakeWaiters(std::uint32_t idx, bool sameFrame) {
    if (slots_[idx].waiters.empty()) return;
    std::vector<std::uint32_t> waiters, generations;
    waiters.swap(slots_[idx].waiters);
    generations.swap(slots_[idx].waiterGenerations);
    for (std::size_t i = 0; i < waiters.size(); ++i) {
        const Entry e{waiters[i], generations[i]};
        if (!Valid(e, WaitKind::Routine)) continue;
        if (sameFrame) {
            Resume(e.slot);
        } else {
            slots_[e.slot].waitKind = WaitKind::NextFrame;
            slots_[e.slot].waitFrame = frame_;
            QueueNextFrame(e.slot);
        }
    }
    // Hand the (now empty) buffers back so that their capacity is reused.
    waiters.clear();
    generations.clear();
    if (slots_[idx].waiters.empty()) {
        slots_[idx].waiters.swap(waiters);
        slots_[idx].waiterGenerations.swap(generations);
    }
}

void RoutineScheduler::RunTimed(TimedQueue& queue, double now) {
    timedHold_.clear();
    TimedEntry t;
    while (queue.PopDue(now + kTimeEpsilon, t)) {
        const Slot& s = slots_[t.slot];
        if (s.generation != t.generation || s.state != SlotState::Waiting) continue;
        if (s.waitKind != WaitKind::Seconds && s.waitKind != WaitKind::SecondsRealtime) continue;
        if (s.waitFrame >= frame_) {
            timedHold_.push_back(t);  // began waiting this frame: due from the next one
            continue;
        }
        if (s.pollSignal && s.pollSignal->count == s.pollSeen) {
            // The loop would look now, find nothing new and wait again, from this frame.
            slots_[t.slot].waitFrame = frame_;
            PushTimed(queue, now + s.pollSeconds, t.slot);
            continue;
        }
        Resume(t.slot);
    }
    for (const auto& t : timedHold_) queue.Push(t);
}

void RoutineScheduler::RunFramePhase() {
    // Most frames the queue holds only routines waiting for changes that have not come: a scan
    // would keep every one of them where it is, so it is left as it stands.
    if (nextFrameMayResume_) {
        nextFrameMayResume_ = false;
        nextFrameWork_.swap(nextFrame_);
        for (const Entry& e : nextFrameWork_) {
            const NextWait& w = nextWaits_[e.slot];
            if (w.waiting != e.generation) continue;  // no longer waiting for a next frame
            // A routine waiting for a change that has not come stays where it is in the queue.
            if (w.since >= frame_ || (w.change && w.signalled != e.generation)) {
                nextFrame_.push_back(e);
                if (!w.change || w.signalled == e.generation) nextFrameMayResume_ = true;  // due next frame
            } else {
                Resume(e.slot);
            }
        }
        nextFrameWork_.clear();
    }

    RunTimed(scaled_, scaledNow_);
    RunTimed(unscaled_, unscaledNow_);

    untilWork_.swap(until_);
    for (const Entry& e : untilWork_) {
        if (!Valid(e, WaitKind::Until)) continue;
        Slot& s = slots_[e.slot];
        if (s.waitFrame < frame_ && (*s.predicate)()) {
            Resume(e.slot);
        } else if (Valid(e, WaitKind::Until)) {
            until_.push_back(e);
        }
    }
    untilWork_.clear();
}

void RoutineScheduler::RunFixedPhase() {
    fixedWork_.swap(fixed_);
    for (const Entry& e : fixedWork_) {
        if (Valid(e, WaitKind::FixedUpdate)) Resume(e.slot);
    }
    fixedWork_.clear();
}

void RoutineScheduler::RunEndOfFramePhase() {
    endOfFrameWork_.swap(endOfFrame_);
    for (const Entry& e : endOfFrameWork_) {
        if (Valid(e, WaitKind::EndOfFrame)) Resume(e.slot);
    }
    endOfFrameWork_.clear();
}

}  // namespace engine
