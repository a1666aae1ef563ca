#pragma once
// The engine's routine scheduler: a pool of routine slots (index + generation, so handles to
// ended routines read as not running and no stale pointer is ever followed) and one queue per
// kind of wait. Steady-state frames allocate nothing: queues keep their capacity.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "engine/Routine.h"

namespace engine {

class RoutineScheduler {
public:
    RoutineScheduler() = default;
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Starts `routine` for `owner` and runs it up to its first suspension.
    RoutineHandle Start(Routine routine, Behaviour* owner);
    // The two halves of Start, so that an owner can track the handle before the routine runs.
    RoutineHandle Create(Routine routine, Behaviour* owner);
    void Run(const RoutineHandle& h);
    // Stops a routine: its frame is destroyed now, or when it next suspends if it is running.
    void Stop(const RoutineHandle& h);
    bool IsRunning(const RoutineHandle& h) const;
    std::size_t RunningCount() const { return live_; }

    // Frame phases, called by the engine.
    void SetClock(double scaledTime, double unscaledTime, std::uint64_t frame) {
        scaledNow_ = scaledTime;
        unscaledNow_ = unscaledTime;
        frame_ = frame;
    }
    void RunFramePhase();  // next-frame, timed and until waits
    void RunFixedPhase();  // WaitForFixedUpdate
    void RunEndOfFramePhase();

    // Used by RoutineWait.
    void Suspend(std::uint32_t slot, RoutineWait& wait);
    // Used by ChangeSignal::Raise: the signal a routine waits on was raised.
    void Signalled(std::uint32_t slot, std::uint32_t generation);

private:
    enum class SlotState : std::uint8_t { Free, Running, Waiting };
    // What a timed wait does when it is due: resume, or wait again without running the routine.
    enum class Renew : std::uint8_t {
        None,    // resume
        Poll,    // a PollUntilChange whose signal has not come: wait again
        Raised,  // ... whose signal has come: resume
        Look,    // ask the wait's look, and wait again while it answers false
    };
    static constexpr std::uint8_t kStopRequested = 1;  // Hot::flags
    static constexpr std::uint8_t kListening = 2;      // the slot's wait holds `Slot::signal`
    static constexpr std::uint8_t kHasWaiters = 4;     // `Slot::waiters` may hold routines
    // What the passes read and write of a routine on every wake and every wait, apart from the
    // rest and two to a cache line: a due wait that only renews, a resume, a plain wait, and the
    // start and end of a routine that nobody awaits touch this and the queues, never the larger
    // record below (its fields are read only for the waits that set them).
    struct alignas(32) Hot {
        std::coroutine_handle<> handle;
        std::uint64_t waitFrame = 0;  // frame in which the wait began
        double period = 0;            // Poll, Look: the time between looks
        std::uint32_t generation = 1;
        SlotState state = SlotState::Free;
        WaitKind waitKind = WaitKind::NextFrame;
        Renew renew = Renew::None;
        std::uint8_t flags = 0;
    };
    struct Slot {
        std::function<bool()>* predicate = nullptr;
        std::shared_ptr<ChangeCell> signal;       // a WaitForChange or PollUntilChange listens to it
        bool (*wakeTest)(const void*) = nullptr;  // a WaitForChange: asked before resuming
        const void* wakeContext = nullptr;
        bool (*look)(void*) = nullptr;  // a timed wait that looks: asked when it is due
        void* lookContext = nullptr;
        std::vector<std::uint32_t> waiters;  // slots awaiting this routine (slot index; generation checked)
        std::vector<std::uint32_t> waiterGenerations;
    };
    struct Entry {
        std::uint32_t slot;
        std::uint32_t generation;
    };
    struct TimedEntry {
        double wake;
        std::uint64_t seq;
        std::uint32_t slot;
        std::uint32_t generation;
    };
    // Timed waits in (wake, seq) order, on a wheel of time slices: a wait goes into the slice of
    // its end time (ends further ahead than the wheel reaches wait in a heap until it turns that
    // far), and a slice is put in order only when the pass reaches it. Pushing and taking cost the
    // same however many waits there are: no pass looks at more than the slices its frame spans.
    class TimedQueue {
    public:
        TimedQueue();
        bool Empty() const { return size_ == 0; }
        void Push(const TimedEntry& e);
        // Takes the first entry into `out` when it is due by `limit`.
        bool PopDue(double limit, TimedEntry& out);

    private:
        static constexpr double kSlicesPerSecond = 64;
        static constexpr std::int64_t kSlices = 1024;  // a power of two: 16 s ahead
        struct Slice {
            std::vector<TimedEntry> entries;  // those before head are taken
            std::size_t head = 0;
            bool sorted = true;  // entries [head, end) are in (wake, seq) order
        };
        static constexpr std::size_t kWords = static_cast<std::size_t>(kSlices) / 64;
        void Place(const TimedEntry& e, std::int64_t slice);
        bool PopDueSlow(double limit, TimedEntry& out);
        void Took(std::size_t slice);
        static void Sort(Slice& s);  // the first entry of a slice was taken
        void Turn(std::int64_t to);  // moves the wheel's first slice on, taking in waits that come in reach
        std::int64_t NextOccupied() const;  // the first slice from first_ on that holds entries
        static std::size_t Index(std::int64_t slice) { return static_cast<std::size_t>(slice & (kSlices - 1)); }

        std::vector<Slice> slices_;
        std::uint64_t occupied_[kWords] = {};  // a bit per slice that holds entries
        std::int64_t first_ = 0;       // the earliest slice that may hold entries
        std::vector<TimedEntry> far_;  // heap of the waits beyond the wheel's reach
        std::size_t size_ = 0;
        std::size_t onWheel_ = 0;
        // No entry is due before the limit reaches this far (in slices): the looks of the frames
        // in between answer at once. Lowered by any push that comes before it.
        double quietBelow_ = -std::numeric_limits<double>::infinity();
    };

    void Resume(std::uint32_t slot);
    void Finish(std::uint32_t slot);
    void Release(std::uint32_t slot);
    bool Valid(const Entry& e, WaitKind kind) const;
    void WakeWaiters(std::uint32_t slot, bool sameFrame);
    void RunTimed(TimedQueue& queue, double now);
    void PushTimed(TimedQueue& queue, double wake, std::uint32_t slot);

    std::vector<Hot> hot_;  // by slot, beside slots_
    std::vector<Slot> slots_;
    // The next-frame waits form one queue in resume order: a wait joins at the back, or, when it
    // begins while the queue is being run, at the place the run has reached (where a scan of the
    // whole queue would put it). Only the waits that are due are visited: those that wait for a
    // frame, and those whose change has come, each by its place in the queue (a label that grows
    // along it), so that waits for changes that have not come cost nothing however many there are.
    struct NextWait {
        std::uint32_t waiting = 0;  // the slot's generation while it waits for a next frame
        bool change = false;        // waits for a change ...
        bool signalled = false;     // ... that has come
        std::uint64_t since = 0;    // the frame the wait began in
        std::uint64_t label = 0;    // grows along the queue
        std::uint64_t serial = 0;   // tells this wait from the slot's earlier ones
        std::uint32_t prev = 0, next = 0;  // neighbours in the queue (0: none)
    };
    struct DueEntry {
        std::uint64_t label;
        std::uint64_t serial;
        std::uint32_t slot;
    };
    std::vector<NextWait> nextWaits_;
    void QueueNextFrame(std::uint32_t slot);
    void LeaveNextFrame(std::uint32_t slot);
    void MarkDue(std::uint32_t slot);  // a wait that is due from the first frame after its own
    void Relabel();
    bool DueValid(const DueEntry& d) const {
        const NextWait& w = nextWaits_[d.slot];
        return w.waiting != 0 && w.serial == d.serial;
    }
    void Listen(std::uint32_t slot);
    void StopListening(std::uint32_t slot);
    std::vector<std::uint32_t> freeSlots_;
    std::uint32_t nextHead_ = 0, nextTail_ = 0;
    std::uint64_t nextSerial_ = 0;
    std::vector<DueEntry> due_;      // heap by label: due in the coming run
    std::vector<DueEntry> pending_;  // due from the frame after the one their wait began in
    // While the queue runs: waits begun now join after scanAt_ (0: at the front), and the label
    // of the routine being resumed may go to the first of them (it stands exactly there).
    bool scanning_ = false;
    std::uint32_t scanAt_ = 0;
    std::uint64_t scanFreeLabel_ = 0;
    bool scanLabelFree_ = false;
    std::vector<Entry> until_, untilWork_;
    std::vector<Entry> endOfFrame_, endOfFrameWork_;
    std::vector<Entry> fixed_, fixedWork_;
    TimedQueue scaled_, unscaled_;
    std::vector<TimedEntry> timedHold_;
    std::uint64_t seq_ = 0;
    double scaledNow_ = 0, unscaledNow_ = 0;
    std::uint64_t frame_ = 0;
    std::size_t live_ = 0;
    std::uint32_t running_ = 0;  // slot currently executing (0 = none; slot 0 is never used)
};

}  // namespace engine
