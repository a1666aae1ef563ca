#include "engine/RoutineScheduler.h"

#include <algorithm>
#include <bit>
#include <exception>
#include <limits>

#include "engine/Log.h"

namespace engine {
namespace {
// Sums of frame deltas drift by a few ulps; a wait that is due within this margin is due.
constexpr double kTimeEpsilon = 1e-9;
// Room between neighbours in the next-frame queue, for waits that join between them.
constexpr std::uint64_t kLabelGap = std::uint64_t{1} << 32;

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
    for (auto& h : hot_) {
        if (h.state != SlotState::Free && h.handle) h.handle.destroy();
    }
}

// A cell lists a slot of this scheduler only while that slot's wait holds the cell.
void RoutineScheduler::Listen(std::uint32_t idx) {
    slots_[idx].signal->listeners.push_back({this, idx, hot_[idx].generation});
}

void RoutineScheduler::StopListening(std::uint32_t idx) {
    Slot& s = slots_[idx];
    if (!s.signal) return;
    std::erase_if(s.signal->listeners, [&](const ChangeCell::Listener& l) { return l.scheduler == this && l.slot == idx; });
}

void RoutineScheduler::Signalled(std::uint32_t idx, std::uint32_t generation) {
    // Listeners are this scheduler's own slots, so the records are there.
    Hot& h = hot_[idx];
    if (h.renew == Renew::Poll) {
        if (h.generation == generation && h.state == SlotState::Waiting) h.renew = Renew::Raised;
        return;
    }
    NextWait& w = nextWaits_[idx];
    if (w.waiting != generation || !w.change || w.signalled) return;
    w.signalled = true;
    MarkDue(idx);
}

void RoutineScheduler::MarkDue(std::uint32_t idx) {
    const NextWait& w = nextWaits_[idx];
    const DueEntry d{w.label, w.serial, idx};
    // Due from the frame after its own; and a wait the running queue has gone past waits for
    // the next run, as it would if the run had looked at it before it became due.
    if (w.since >= frame_ || (scanning_ && scanAt_ != 0 && w.label <= nextWaits_[scanAt_].label)) {
        pending_.push_back(d);
    } else {
        due_.push_back(d);
        std::push_heap(due_.begin(), due_.end(), [](const DueEntry& a, const DueEntry& b) { return a.label > b.label; });
    }
}

void RoutineScheduler::QueueNextFrame(std::uint32_t idx) {
    const Hot& h = hot_[idx];
    NextWait& w = nextWaits_[idx];
    w.waiting = h.generation;
    w.since = h.waitFrame;
    w.change = (h.flags & kListening) != 0;
    w.signalled = false;
    w.serial = ++nextSerial_;
    // Join at the back, or where the running queue has got to.
    std::uint32_t prev = scanning_ ? scanAt_ : nextTail_;
    std::uint32_t next = scanning_ ? (prev ? nextWaits_[prev].next : nextHead_) : 0;
    if (scanning_ && scanLabelFree_) {
        w.label = scanFreeLabel_;
        scanLabelFree_ = false;
    } else {
        std::uint64_t lo = prev ? nextWaits_[prev].label : 0;
        const bool full = next ? nextWaits_[next].label - lo < 2 : lo > (std::uint64_t{1} << 62);
        if (full) {
            Relabel();
            lo = prev ? nextWaits_[prev].label : 0;
        }
        w.label = next ? lo + (nextWaits_[next].label - lo) / 2 : lo + kLabelGap;
    }
    w.prev = prev;
    w.next = next;
    (prev ? nextWaits_[prev].next : nextHead_) = idx;
    (next ? nextWaits_[next].prev : nextTail_) = idx;
    if (scanning_) scanAt_ = idx;
    if (!w.change) MarkDue(idx);
}

void RoutineScheduler::LeaveNextFrame(std::uint32_t idx) {
    NextWait& w = nextWaits_[idx];
    if (w.waiting == 0) return;
    if (scanAt_ == idx) scanAt_ = w.prev;
    (w.prev ? nextWaits_[w.prev].next : nextHead_) = w.next;
    (w.next ? nextWaits_[w.next].prev : nextTail_) = w.prev;
    w.waiting = 0;
    w.prev = w.next = 0;
}

void RoutineScheduler::Relabel() {
    // Spread the labels out again, in the queue's order; the due lists keep their order.
    std::uint64_t label = 0;
    for (std::uint32_t i = nextHead_; i != 0; i = nextWaits_[i].next) nextWaits_[i].label = label += kLabelGap;
    for (auto* list : {&due_, &pending_}) {
        std::erase_if(*list, [&](const DueEntry& d) { return !DueValid(d); });
        for (DueEntry& d : *list) d.label = nextWaits_[d.slot].label;
    }
    std::make_heap(due_.begin(), due_.end(), [](const DueEntry& a, const DueEntry& b) { return a.label > b.label; });
    scanLabelFree_ = false;
}

RoutineHandle RoutineScheduler::Start(Routine routine, Behaviour* owner) {
    RoutineHandle h = Create(std::move(routine), owner);
    Run(h);
    return h;
}

RoutineHandle RoutineScheduler::Create(Routine routine, Behaviour* /*owner: stops it through its handle*/) {
    Routine::Handle handle = routine.Release();
    if (!handle) return {};
    if (slots_.empty()) {  // slot 0 stays unused so that 0 means "none"
        slots_.emplace_back();
        hot_.emplace_back();
    }
    std::uint32_t idx;
    if (!freeSlots_.empty()) {
        idx = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        idx = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
        hot_.emplace_back();
    }
    if (nextWaits_.size() < slots_.size()) nextWaits_.resize(slots_.size());
    Hot& h = hot_[idx];
    h.handle = handle;
    h.state = SlotState::Waiting;
    h.waitKind = WaitKind::NextFrame;
    h.renew = Renew::None;
    h.flags = 0;
    handle.promise().scheduler = this;
    handle.promise().slot = idx;
    ++live_;
    return RoutineHandle(this, idx, h.generation);
}

void RoutineScheduler::Run(const RoutineHandle& h) {
    if (IsRunning(h) && hot_[h.slot()].state == SlotState::Waiting) Resume(h.slot());
}

bool RoutineScheduler::IsRunning(const RoutineHandle& h) const {
    if (h.scheduler() != this || h.slot() == 0 || h.slot() >= hot_.size()) return false;
    const Hot& s = hot_[h.slot()];
    return s.generation == h.generation() && s.state != SlotState::Free;
}

void RoutineScheduler::Stop(const RoutineHandle& h) {
    if (!IsRunning(h)) return;
    Hot& s = hot_[h.slot()];
    if (s.state == SlotState::Running) {
        s.flags |= kStopRequested;  // released as soon as it suspends
        return;
    }
    Release(h.slot());
}

void RoutineScheduler::Resume(std::uint32_t idx) {
    Hot& h = hot_[idx];
    h.state = SlotState::Running;
    if (h.waitKind == WaitKind::NextFrame) LeaveNextFrame(idx);  // only those join the queue
    const std::uint32_t previous = running_;
    running_ = idx;
    const std::coroutine_handle<> handle = h.handle;  // hot_ may grow during resume
    handle.resume();
    running_ = previous;
    if (handle.done()) Finish(idx);
    else if (hot_[idx].flags & kStopRequested) Release(idx);
}

void RoutineScheduler::Suspend(std::uint32_t idx, RoutineWait& wait) {
    Hot& h = hot_[idx];
    h.state = SlotState::Waiting;
    h.waitKind = wait.kind;
    h.waitFrame = frame_;
    h.renew = Renew::None;
    // The wait read the signal's count when it was made: raised since then (nothing can come in
    // between today), it is due at once instead of listening. A plain wait after a plain wait
    // leaves the slot's larger record alone.
    bool raised = false;
    if (wait.signal || (h.flags & kListening)) {
        Slot& s = slots_[idx];
        StopListening(idx);
        s.signal = wait.signal;
        s.wakeTest = wait.wakeTest;
        s.wakeContext = wait.wakeContext;
        raised = s.signal && s.signal->count != wait.signalSeen;
        if (s.signal && !raised) Listen(idx);
        if (s.signal) h.flags |= kListening;
        else h.flags &= static_cast<std::uint8_t>(~kListening);
    }
    if (wait.poll) {
        h.renew = raised ? Renew::Raised : Renew::Poll;
        h.period = wait.seconds;
    } else if (wait.look && wait.seconds > 0) {
        Slot& s = slots_[idx];
        s.look = wait.look;
        s.lookContext = wait.lookContext;
        h.renew = Renew::Look;
        h.period = wait.seconds;
    }
    const Entry e{idx, h.generation};
    switch (wait.kind) {
        case WaitKind::NextFrame:
            QueueNextFrame(idx);
            if (raised) {
                nextWaits_[idx].signalled = true;
                MarkDue(idx);
            }
            break;
        case WaitKind::Seconds:
            if (wait.seconds <= 0) {
                h.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else PushTimed(scaled_, scaledNow_ + wait.seconds, idx);
            break;
        case WaitKind::SecondsRealtime:
            if (wait.seconds <= 0) {
                h.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else PushTimed(unscaled_, unscaledNow_ + wait.seconds, idx);
            break;
        case WaitKind::EndOfFrame: endOfFrame_.push_back(e); break;
        case WaitKind::FixedUpdate: fixed_.push_back(e); break;
        case WaitKind::Until:
            slots_[idx].predicate = &wait.predicate;
            until_.push_back(e);
            break;
        case WaitKind::Routine:
            if (!IsRunning(wait.other) || wait.other.slot() == idx) {
                h.waitKind = WaitKind::NextFrame;
                QueueNextFrame(idx);
            } else {
                Slot& other = slots_[wait.other.slot()];
                other.waiters.push_back(idx);
                other.waiterGenerations.push_back(h.generation);
                hot_[wait.other.slot()].flags |= kHasWaiters;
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
    if (x < quietBelow_) quietBelow_ = -std::numeric_limits<double>::infinity();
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
    if (size_ == 0 || limit * kSlicesPerSecond < quietBelow_) return false;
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
            if (!(reach >= static_cast<double>(next))) {
                quietBelow_ = static_cast<double>(next);
                return false;
            }
            Turn(next);
            continue;
        }
        // Nothing on the wheel: move it up to the limit at once, taking in what comes in reach.
        if (reach >= static_cast<double>(first_ + 1) && reach < 0x1p62) Turn(static_cast<std::int64_t>(reach));
        if (onWheel_ > 0) continue;
        // What is left lies beyond the wheel, and is due only for a limit beyond it too.
        if (far_.empty()) return false;
        if (far_.front().wake > limit) {
            quietBelow_ = far_.front().wake * kSlicesPerSecond;
            return false;
        }
        std::pop_heap(far_.begin(), far_.end(), [](const auto& a, const auto& b) { return Later(a, b); });
        out = far_.back();
        far_.pop_back();
        --size_;
        return true;
    }
}

void RoutineScheduler::PushTimed(TimedQueue& queue, double wake, std::uint32_t idx) {
    queue.Push({wake, ++seq_, idx, hot_[idx].generation});
}

bool RoutineScheduler::Valid(const Entry& e, WaitKind kind) const {
    const Hot& h = hot_[e.slot];
    return h.generation == e.generation && h.state == SlotState::Waiting && h.waitKind == kind;
}

void RoutineScheduler::Finish(std::uint32_t idx) {
    // Free the slot first, so that waiters resumed below see the routine as ended.
    std::vector<std::uint32_t> waiters, generations;
    if (hot_[idx].flags & kHasWaiters) {
        hot_[idx].flags &= static_cast<std::uint8_t>(~kHasWaiters);
        waiters.swap(slots_[idx].waiters);
        generations.swap(slots_[idx].waiterGenerations);
    }
    const auto handle = hot_[idx].handle;
    hot_[idx].handle = {};
    handle.destroy();
    Release(idx);
    for (std::size_t i = 0; i < waiters.size(); ++i) {
        if (Valid(Entry{waiters[i], generations[i]}, WaitKind::Routine)) Resume(waiters[i]);
    }
}

void RoutineScheduler::Release(std::uint32_t idx) {
    Hot& h = hot_[idx];
    if (h.state == SlotState::Free) return;
    if (h.handle) {
        // Mark free before destroying: destructors of the frame's locals may stop other routines.
        const auto handle = h.handle;
        h.handle = {};
        h.state = SlotState::Free;
        handle.destroy();
        WakeWaiters(idx, false);
    }
    Hot& hot = hot_[idx];
    if (hot.waitKind == WaitKind::NextFrame) LeaveNextFrame(idx);  // only those join the queue
    if (hot.flags & kListening) {
        StopListening(idx);
        slots_[idx].signal.reset();
    }
    if (hot.flags & kHasWaiters) {
        slots_[idx].waiters.clear();
        slots_[idx].waiterGenerations.clear();
    }
    hot.state = SlotState::Free;
    hot.renew = Renew::None;
    hot.flags = 0;
    ++hot.generation;
    freeSlots_.push_back(idx);
    --live_;
}

void RoutineScheduler::WakeWaiters(std::uint32_t idx, bool sameFrame) {
    if (!(hot_[idx].flags & kHasWaiters)) return;
    hot_[idx].flags &= static_cast<std::uint8_t>(~kHasWaiters);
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
            hot_[e.slot].waitKind = WaitKind::NextFrame;
            hot_[e.slot].waitFrame = frame_;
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
        const Hot& h = hot_[t.slot];
        if (h.generation != t.generation || h.state != SlotState::Waiting) continue;
        if (h.waitKind != WaitKind::Seconds && h.waitKind != WaitKind::SecondsRealtime) continue;
        if (h.waitFrame >= frame_) {
            timedHold_.push_back(t);  // began waiting this frame: due from the next one
            continue;
        }
        // The loop would look now, find nothing new and wait again, from this frame.
        if (h.renew == Renew::Poll || (h.renew == Renew::Look && !slots_[t.slot].look(slots_[t.slot].lookContext))) {
            Hot& again = hot_[t.slot];
            again.waitFrame = frame_;
            PushTimed(queue, now + again.period, t.slot);
            continue;
        }
        Resume(t.slot);
    }
    for (const auto& t : timedHold_) queue.Push(t);
}

void RoutineScheduler::RunFramePhase() {
    // Waits begun in an earlier frame, and changes that came since then, join this run.
    if (!pending_.empty()) {
        std::size_t kept = 0;
        for (const DueEntry& d : pending_) {
            if (!DueValid(d)) continue;
            if (nextWaits_[d.slot].since >= frame_) {
                pending_[kept++] = d;
            } else {
                due_.push_back(d);
                std::push_heap(due_.begin(), due_.end(), [](const DueEntry& a, const DueEntry& b) { return a.label > b.label; });
            }
        }
        pending_.resize(kept);
    }
    // Resume the due waits in queue order; the waits they begin join where the run has got to.
    if (!due_.empty()) {
        scanning_ = true;
        while (!due_.empty()) {
            std::pop_heap(due_.begin(), due_.end(), [](const DueEntry& a, const DueEntry& b) { return a.label > b.label; });
            const DueEntry d = due_.back();
            due_.pop_back();
            if (!DueValid(d)) continue;
            const NextWait& w = nextWaits_[d.slot];
            if (w.since >= frame_) {
                pending_.push_back(d);  // a clock set back: due once its frame has passed
                continue;
            }
            if (w.change) {
                const Slot& s = slots_[d.slot];
                if (s.wakeTest && !s.wakeTest(s.wakeContext)) {
                    // What the routine would do: look, find too little, and wait again from here.
                    NextWait& again = nextWaits_[d.slot];
                    again.signalled = false;
                    again.since = frame_;
                    hot_[d.slot].waitFrame = frame_;
                    Listen(d.slot);
                    scanAt_ = d.slot;
                    continue;
                }
            }
            scanAt_ = w.prev;
            scanFreeLabel_ = w.label;
            scanLabelFree_ = true;
            Resume(d.slot);
        }
        scanning_ = false;
        scanLabelFree_ = false;
        scanAt_ = 0;
    }

    RunTimed(scaled_, scaledNow_);
    RunTimed(unscaled_, unscaledNow_);

    untilWork_.swap(until_);
    for (const Entry& e : untilWork_) {
        if (!Valid(e, WaitKind::Until)) continue;
        if (hot_[e.slot].waitFrame < frame_ && (*slots_[e.slot].predicate)()) {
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
