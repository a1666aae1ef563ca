// The next-frame queue against a literal model of it: routines that wait for the next frame or
// for a change, raise signals, start and stop other routines, and end, all by a fixed script, run
// once on the scheduler and once on the model below (a plain list scanned from front to back in
// every frame). Both must resume the same routines, in the same frames and order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/Engine.h"

using namespace engine;

namespace {

constexpr int kSignals = 3;
constexpr int kMaxRoutines = 160;
constexpr int kSpawnerEnd = 90;  // resumes of the spawner, which starts a short routine in each

struct Step {
    int raise = -1;   // signal raised
    bool start = false;
    int stop = -1;    // routine stopped (if it is alive and not running)
    bool end = false;
    int signal = -1;  // waits for a change of this signal, or for the next frame (-1)
};

enum class Kind { Scripted, Spawner, Short };

struct Script {
    std::vector<Kind> kinds;
    Kind KindOf(int id) const { return kinds[static_cast<std::size_t>(id)]; }
    Step StepOf(int id, int n) const {
        Step s;
        switch (KindOf(id)) {
            case Kind::Spawner:
                s.start = true;
                s.end = n >= kSpawnerEnd;
                return s;
            case Kind::Short:
                s.end = n >= 1;
                return s;
            case Kind::Scripted: break;
        }
        const std::uint32_t h = static_cast<std::uint32_t>(id * 7919 + n * 104729 + 17) * 2654435761u;
        if (h % 4 == 0) s.raise = static_cast<int>((h >> 4) % kSignals);
        s.start = (h >> 8) % 9 == 0;
        if ((h >> 12) % 13 == 0) s.stop = static_cast<int>((h >> 16) % 64);
        s.end = (h >> 20) % 23 == 0;
        if ((h >> 24) % 3 != 0) s.signal = static_cast<int>((h >> 26) % kSignals);
        return s;
    }
    // Who a routine starts: the spawner's children are short, everyone else's scripted.
    Kind ChildOf(int id) const { return KindOf(id) == Kind::Spawner ? Kind::Short : Kind::Scripted; }
};

struct Resume {
    int frame;
    int id;
    int n;
    bool operator==(const Resume&) const = default;
};

// Signals raised between frames, by frame.
int BetweenFrames(int frame) { return frame % 7 == 0 ? frame % kSignals : -1; }

// --- the scheduler ---------------------------------------------------------------------------

struct Host : Behaviour {};

struct World {
    Script script;
    Host* host = nullptr;
    ChangeSignal signals[kSignals];
    std::vector<RoutineHandle> handles;
    std::vector<int> running;
    std::vector<Resume> log;
};

Routine Scripted(World* w, int id);

void StartRoutine(World* w, Kind kind) {
    const int id = static_cast<int>(w->handles.size());
    w->script.kinds.push_back(kind);
    w->handles.emplace_back();
    w->handles[static_cast<std::size_t>(id)] = w->host->StartCoroutine(Scripted(w, id));
}

Routine Scripted(World* w, int id) {
    for (int n = 0;; ++n) {
        w->running.push_back(id);
        w->log.push_back({static_cast<int>(Time::frameCount()), id, n});
        const Step s = w->script.StepOf(id, n);
        if (s.raise >= 0) w->signals[s.raise].Raise();
        if (s.start && w->handles.size() < kMaxRoutines) StartRoutine(w, w->script.ChildOf(id));
        if (s.stop >= 0 && s.stop < static_cast<int>(w->handles.size()) &&
            std::find(w->running.begin(), w->running.end(), s.stop) == w->running.end())
            w->handles[static_cast<std::size_t>(s.stop)].Stop();
        w->running.pop_back();
        if (s.end) co_return;
        if (s.signal >= 0) co_await WaitForChange(w->signals[s.signal]);
        else co_await NextFrame();
    }
}

std::vector<Resume> RunScheduler(int routines, int frames) {
    World w;
    Engine engine;
    w.host = GameObject::Create("host")->AddComponent<Host>();
    StartRoutine(&w, Kind::Spawner);
    for (int i = 1; i < routines; ++i) StartRoutine(&w, Kind::Scripted);
    for (int f = 1; f <= frames; ++f) {
        engine.Step(1.0 / 60.0);
        if (BetweenFrames(f) >= 0) w.signals[BetweenFrames(f)].Raise();
    }
    return w.log;
}

// --- the model -------------------------------------------------------------------------------

struct Model {
    struct Waiting {
        int id;
        int serial;
        int signal;  // -1: the next frame
        std::uint64_t seen;
        int since;
    };
    Script script;
    std::vector<bool> alive;
    std::vector<int> n, serial;
    std::vector<int> running;
    std::uint64_t raised[kSignals] = {};
    std::vector<Waiting> queue;
    std::vector<Resume> log;
    int frame = 0;

    void Start(Kind kind) {
        script.kinds.push_back(kind);
        alive.push_back(true);
        n.push_back(0);
        serial.push_back(0);
        Run(static_cast<int>(alive.size()) - 1);
    }
    // Runs a routine up to its next wait, which joins the back of the queue.
    void Run(int id) {
        const auto i = static_cast<std::size_t>(id);
        running.push_back(id);
        log.push_back({frame, id, n[i]});
        const Step s = script.StepOf(id, n[i]++);
        if (s.raise >= 0) ++raised[s.raise];
        if (s.start && alive.size() < kMaxRoutines) Start(script.ChildOf(id));
        if (s.stop >= 0 && s.stop < static_cast<int>(alive.size()) &&
            std::find(running.begin(), running.end(), s.stop) == running.end())
            alive[static_cast<std::size_t>(s.stop)] = false;
        running.pop_back();
        if (s.end) {
            alive[i] = false;
            return;
        }
        queue.push_back({id, ++serial[i], s.signal, s.signal >= 0 ? raised[s.signal] : 0, frame});
    }
    // Every frame: from front to back, a wait that is due resumes; the others keep their places.
    void Frame() {
        ++frame;
        std::vector<Waiting> work;
        work.swap(queue);
        for (const Waiting& wt : work) {
            const auto i = static_cast<std::size_t>(wt.id);
            if (!alive[i] || serial[i] != wt.serial) continue;
            const bool due = wt.since < frame && (wt.signal < 0 || raised[wt.signal] != wt.seen);
            if (due) Run(wt.id);
            else queue.push_back(wt);
        }
    }
};

std::vector<Resume> RunModel(int routines, int frames) {
    Model m;
    m.Start(Kind::Spawner);
    for (int i = 1; i < routines; ++i) m.Start(Kind::Scripted);
    for (int f = 1; f <= frames; ++f) {
        m.Frame();
        if (BetweenFrames(f) >= 0) ++m.raised[BetweenFrames(f)];
    }
    return m.log;
}

// Pushes from resumed and newly started routines land where the frame's pass has got to; a
// raise wakes, in this frame, the waiters the pass has not reached yet and, in the next one,
// those it has; stopped routines drop out; the spawner's waits keep joining at one place.
TEST(NextFrameQueueTest, ResumesInTheFramesAndOrderOfAPlainScannedList) {
    for (const auto& [routines, frames] : {std::pair{8, 200}, std::pair{40, 300}}) {
        const std::vector<Resume> expected = RunModel(routines, frames);
        const std::vector<Resume> actual = RunScheduler(routines, frames);
        ASSERT_GT(expected.size(), std::size_t(frames)) << routines << " routines";
        ASSERT_EQ(actual.size(), expected.size()) << routines << " routines";
        const auto mismatch = std::mismatch(actual.begin(), actual.end(), expected.begin());
        EXPECT_TRUE(mismatch.first == actual.end())
            << routines << " routines: resume " << (mismatch.first - actual.begin()) << " was routine " << mismatch.first->id << " #"
            << mismatch.first->n << " in frame " << mismatch.first->frame << ", expected routine " << mismatch.second->id << " #"
            << mismatch.second->n << " in frame " << mismatch.second->frame;
    }
}

}  // namespace
