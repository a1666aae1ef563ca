#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Log.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

// Counts live instances so that tests can see a routine's locals released.
struct Tracker {
    explicit Tracker(int* live) : live(live) { ++*live; }
    ~Tracker() { --*live; }
    int* live;
};

class RoutinesTest : public ::testing::Test {
protected:
    RoutinesTest() { host = GameObject::Create("host")->AddComponent<Host>(); }
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    Engine engine;
    Host* host;
    std::vector<std::string> log;
};

Routine Steps(std::vector<std::string>* log, int n) {
    log->push_back("start");
    for (int i = 0; i < n; ++i) {
        co_await NextFrame();
        log->push_back("frame " + std::to_string(Time::frameCount()));
    }
    log->push_back("end");
}

TEST_F(RoutinesTest, RunsSynchronouslyToFirstSuspensionThenOncePerFrame) {
    RoutineHandle h = host->StartCoroutine(Steps(&log, 2));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_EQ(log.back(), "frame 1");
    Frames(1);
    EXPECT_EQ(log.back(), "end");
    EXPECT_FALSE(h.IsRunning());
}

Routine WaitThenMark(double seconds, bool realtime, int* resumedFrame) {
    if (realtime) co_await WaitForSecondsRealtime(seconds);
    else co_await WaitForSeconds(seconds);
    *resumedFrame = static_cast<int>(Time::frameCount());
}

TEST_F(RoutinesTest, ZeroWaitLastsOneFrameAndTimedWaitsResumeWhenDue) {
    int zero = -1, half = -1;
    host->StartCoroutine(WaitThenMark(0, false, &zero));
    host->StartCoroutine(WaitThenMark(0.5, false, &half));
    Frames(1);
    EXPECT_EQ(zero, 1);
    Frames(28);
    EXPECT_EQ(half, -1);
    Frames(2);
    EXPECT_EQ(half, 30);  // time 30/60 = 0.5 is reached in frame 30
}

TEST_F(RoutinesTest, TimeScaleZeroFreezesScaledWaitsButNotRealtimeWaits) {
    int scaled = -1, real = -1;
    host->StartCoroutine(WaitThenMark(0.1, false, &scaled));
    host->StartCoroutine(WaitThenMark(0.1, true, &real));
    Time::SetTimeScale(0);
    Frames(30);
    EXPECT_EQ(scaled, -1);
    EXPECT_GT(real, 0);
    Time::SetTimeScale(1);
    Frames(10);
    EXPECT_GT(scaled, 30);
}

Routine Child(std::vector<std::string>* log) {
    co_await WaitForSeconds(0.1);
    log->push_back("child done");
}
Routine Parent(Host* host, std::vector<std::string>* log) {
    co_await host->StartCoroutine(Child(log));
    log->push_back("parent after child");
    const auto before = Time::frameCount();
    co_await RoutineHandle{};  // waiting for none lasts one frame
    log->push_back(Time::frameCount() == before + 1 ? "one frame" : "wrong");
}

TEST_F(RoutinesTest, AwaitingAnotherRoutineResumesWhenItEnds) {
    host->StartCoroutine(Parent(host, &log));
    Frames(5);
    EXPECT_TRUE(log.empty());
    Frames(2);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[0], "child done");
    EXPECT_EQ(log[1], "parent after child");
    Frames(1);
    EXPECT_EQ(log.back(), "one frame");
}

Routine Holder(int* live) {
    Tracker t(live);
    for (;;) co_await NextFrame();
}

TEST_F(RoutinesTest, StoppingDestroyingOrDeactivatingReleasesLocals) {
    int live = 0;
    RoutineHandle a = host->StartCoroutine(Holder(&live));
    EXPECT_EQ(live, 1);
    host->StopCoroutine(a);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(a.IsRunning());

    host->StartCoroutine(Holder(&live));
    host->gameObject()->SetActive(false);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(host->StartCoroutine(Holder(&live)));  // inactive objects run no routines
    host->gameObject()->SetActive(true);

    host->StartCoroutine(Holder(&live));
    host->SetEnabled(false);  // disabling the behaviour alone keeps its routines
    Frames(1);
    EXPECT_EQ(live, 1);
    host->SetEnabled(true);
    Destroy(host->gameObject());
    Frames(1);
    EXPECT_EQ(live, 0);
}

Routine StopsItself(Host* host, RoutineHandle* self, int* live, int* after) {
    Tracker t(live);
    co_await NextFrame();
    host->StopCoroutine(*self);
    ++*after;  // runs until the next suspension
    co_await NextFrame();
    ++*after;  // never reached
}

TEST_F(RoutinesTest, ARoutineMayStopItself) {
    int live = 0, after = 0;
    RoutineHandle self;
    self = host->StartCoroutine(StopsItself(host, &self, &live, &after));
    Frames(3);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(live, 0);
    EXPECT_FALSE(self.IsRunning());
}

Routine StopsOther(Host* host, RoutineHandle* other) {
    co_await NextFrame();
    host->StopCoroutine(*other);
}

TEST_F(RoutinesTest, ARoutineMayStopAnotherAndItsAwaiterGoesOn) {
    int live = 0;
    RoutineHandle victim = host->StartCoroutine(Holder(&live));
    struct Waiter {
        static Routine Run(RoutineHandle h, bool* resumed) {
            co_await h;
            *resumed = true;
        }
    };
    bool resumed = false;
    host->StartCoroutine(Waiter::Run(victim, &resumed));
    host->StartCoroutine(StopsOther(host, &victim));
    Frames(3);
    EXPECT_EQ(live, 0);
    EXPECT_TRUE(resumed);
}

Routine UntilFlag(const bool* flag, int* frame) {
    co_await WaitUntil([flag] { return *flag; });
    *frame = static_cast<int>(Time::frameCount());
}

TEST_F(RoutinesTest, WaitUntilChecksEachFrame) {
    bool flag = true;  // already true: still resumes in the next frame, not at once
    int frame = -1;
    host->StartCoroutine(UntilFlag(&flag, &frame));
    EXPECT_EQ(frame, -1);
    Frames(1);
    EXPECT_EQ(frame, 1);
    flag = false;
    frame = -1;
    host->StartCoroutine(UntilFlag(&flag, &frame));
    Frames(5);
    EXPECT_EQ(frame, -1);
    flag = true;
    Frames(1);
    EXPECT_EQ(frame, 7);
}

// Polls every frame, raising the signal in the frames listed.
Routine Poller(std::string name, ChangeSignal* signal, std::vector<int> raiseAt, std::vector<std::string>* log) {
    for (;;) {
        co_await NextFrame();
        const int frame = static_cast<int>(Time::frameCount());
        log->push_back(name + std::to_string(frame));
        if (std::find(raiseAt.begin(), raiseAt.end(), frame) != raiseAt.end()) signal->Raise();
    }
}

Routine ChangeWaiter(const ChangeSignal* signal, std::vector<std::string>* log, int times = 1000) {
    for (int i = 0; i < times; ++i) {
        co_await WaitForChange(*signal);
        log->push_back("W" + std::to_string(Time::frameCount()));
    }
}

TEST_F(RoutinesTest, AChangeWaitRunsWhereAPollerWouldFirstSeeTheChange) {
    // Queue order A, W, C: a raise by A is seen by W in the same frame, a raise by C (after W)
    // in the next one, a raise between frames in the next frame; frames without a raise skip W
    // but keep its place.
    ChangeSignal signal;
    host->StartCoroutine(Poller("A", &signal, {3}, &log));
    host->StartCoroutine(ChangeWaiter(&signal, &log));
    host->StartCoroutine(Poller("C", &signal, {5}, &log));
    signal.Raise();  // before the first frame: still only from frame 1 on
    Frames(7);
    signal.Raise();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"A1", "W1", "C1", "A2", "C2", "A3", "W3", "C3", "A4", "C4",
                                             "A5", "C5", "A6", "W6", "C6", "A7", "C7", "A8", "W8", "C8"}));
}

TEST_F(RoutinesTest, AChangeWaitWakesForItsOwnSignalOnlyAfterQuietFramesAndOtherSignals) {
    // W waits on `mine`; A raises `other` in some frames, which must not wake W. `mine` raised
    // between frames after a quiet stretch wakes it in the next frame; raised in frame 9 by B,
    // queued after W, it wakes W in frame 10.
    ChangeSignal mine, other;
    host->StartCoroutine(Poller("A", &other, {2, 3, 6}, &log));
    host->StartCoroutine(ChangeWaiter(&mine, &log));
    Frames(6);
    mine.Raise();
    Frames(1);
    host->StartCoroutine(Poller("B", &mine, {9}, &log));
    Frames(3);
    std::erase_if(log, [](const std::string& line) { return line[0] != 'W'; });
    EXPECT_EQ(log, (std::vector<std::string>{"W7", "W10"}));
}

// Two routines on one signal around a raiser, one of them moved on to another signal and one
// stopped: each wakes for its own signal only, in its place in the queue.
Routine SwitchingWaiter(const ChangeSignal* first, const ChangeSignal* second, std::vector<std::string>* log) {
    co_await WaitForChange(*first);
    log->push_back("S" + std::to_string(Time::frameCount()));
    for (;;) {
        co_await WaitForChange(*second);
        log->push_back("S" + std::to_string(Time::frameCount()));
    }
}

TEST_F(RoutinesTest, ChangeWaitsOnOneSignalWakeInQueueOrderAndOnlyForTheirOwnSignal) {
    ChangeSignal shared, other;
    host->StartCoroutine(ChangeWaiter(&shared, &log));             // W, before the raiser
    host->StartCoroutine(Poller("A", &shared, {2, 4}, &log));      // raises in frames 2 and 4
    host->StartCoroutine(SwitchingWaiter(&shared, &other, &log));  // S: shared once, then other
    RoutineHandle stopped = host->StartCoroutine(ChangeWaiter(&shared, &log));
    stopped.Stop();
    Frames(5);
    other.Raise();
    Frames(1);
    std::erase_if(log, [](const std::string& line) { return line[0] == 'A'; });
    // W sees A's raise of frame 2 in frame 3 and that of frame 4 in frame 5; S sees the first in
    // frame 2 (after A), then only `other`.
    EXPECT_EQ(log, (std::vector<std::string>{"S2", "W3", "W5", "S6"}));
}

Routine NamedChangeWaiter(std::string name, const ChangeSignal* signal, std::vector<std::string>* log) {
    for (;;) {
        co_await WaitForChange(*signal);
        log->push_back(name + "@" + std::to_string(Time::frameCount()));
    }
}

Routine RaiseAfter(ChangeSignal* signal, double seconds) {
    co_await WaitForSeconds(seconds);
    signal->Raise();
}

// With nothing but change waits queued, quiet frames leave the queue as it is; a raise between
// frames and one from a timed routine (whose turn comes after the queue's) still wake exactly the
// waiters of that signal, in queue order, in the next frame; a stopped waiter never wakes.
TEST_F(RoutinesTest, AQueueOfOnlyChangeWaitsWakesInOrderAfterQuietFrames) {
    ChangeSignal a, b;
    host->StartCoroutine(NamedChangeWaiter("1", &a, &log));
    host->StartCoroutine(NamedChangeWaiter("2", &b, &log));
    RoutineHandle stopped = host->StartCoroutine(NamedChangeWaiter("x", &a, &log));
    host->StartCoroutine(NamedChangeWaiter("3", &a, &log));
    Frames(3);
    stopped.Stop();
    a.Raise();
    Frames(1);  // frame 4
    host->StartCoroutine(RaiseAfter(&b, 0.06));
    Frames(6);  // b raised in frame 8
    a.Raise();
    Frames(1);  // frame 11
    EXPECT_EQ(log, (std::vector<std::string>{"1@4", "3@4", "2@9", "1@11", "3@11"}));
}

// A signal may outlive the engine whose routines waited on it: raising it then tells nobody.
TEST(ChangeSignalTest, ASignalOutlivingItsWaitersEngineRaisesSafely) {
    ChangeSignal signal;
    std::vector<std::string> log;
    {
        Engine engine;
        Host* host = GameObject::Create("host")->AddComponent<Host>();
        host->StartCoroutine(ChangeWaiter(&signal, &log));
        engine.routines().Start(ChangeWaiter(&signal, &log), nullptr);  // nobody's: alive until the end
        engine.Step(1.0 / 60.0);
    }
    signal.Raise();
    signal.Raise();
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(signal.Count(), 2u);
}

TEST_F(RoutinesTest, AChangeWaitWakesWhenItsSignalGoesAway) {
    auto signal = std::make_unique<ChangeSignal>();
    host->StartCoroutine(ChangeWaiter(signal.get(), &log, 1));
    Frames(2);
    EXPECT_TRUE(log.empty());
    signal.reset();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"W3"}));
}

Routine EndOfFrame(std::vector<std::string>* log) {
    co_await WaitForEndOfFrame();
    log->push_back("end of frame");
}
struct LateLogger : Behaviour {
    std::vector<std::string>* log = nullptr;
    void LateUpdate() override { log->push_back("late"); }
};

TEST_F(RoutinesTest, EndOfFrameRunsAfterLateUpdate) {
    auto* late = GameObject::Create("late")->AddComponent<LateLogger>();
    late->log = &log;
    host->StartCoroutine(EndOfFrame(&log));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"late", "end of frame"}));
}

Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("boom");
}

TEST_F(RoutinesTest, AnExceptionEndsOnlyThatRoutineWithAnErrorLine) {
    LogCapture capture;
    RoutineHandle h = host->StartCoroutine(Throws());
    Frames(2);
    EXPECT_FALSE(h.IsRunning());
    EXPECT_TRUE(capture.Contains("boom"));
}

}  // namespace

// A poll wait against the loop it stands for: in two engines that differ only in that one
// routine looks every 0.1 s for a flag and the other waits with PollUntilChange, every routine
// runs in the same frames and the same order, also beside others waiting 0.1 s and with the
// flag set by a routine before or after it in the queue, or between frames.
namespace {

struct PollScenario {
    bool flags[4] = {};
    ChangeSignal signal;
    std::vector<std::string> log;
    void Set(int round) {
        flags[round] = true;
        signal.Raise();
    }
};

Routine Looker(PollScenario* s, bool poll) {
    for (int round = 0; round < 4; ++round) {
        while (!s->flags[round]) {
            if (poll) co_await PollUntilChange(0.1, s->signal);
            else co_await WaitForSeconds(0.1);
        }
        s->log.push_back("L" + std::to_string(round) + "@" + std::to_string(Time::frameCount()));
    }
}

Routine Ticker(PollScenario* s, std::string name) {
    for (;;) {
        co_await WaitForSeconds(0.1);
        s->log.push_back(name + std::to_string(Time::frameCount()));
    }
}

Routine Setter(PollScenario* s, std::vector<std::pair<int, int>> frameAndRound) {
    for (;;) {
        co_await NextFrame();
        for (const auto& [frame, round] : frameAndRound)
            if (static_cast<int>(Time::frameCount()) == frame) s->Set(round);
    }
}

std::vector<std::string> RunPollScenario(bool poll) {
    Engine engine;
    PollScenario s;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    host->StartCoroutine(Setter(&s, {{7, 0}}));  // before the looker
    host->StartCoroutine(Ticker(&s, "T"));
    host->StartCoroutine(Looker(&s, poll));
    host->StartCoroutine(Ticker(&s, "U"));
    host->StartCoroutine(Setter(&s, {{18, 1}, {31, 3}}));  // after it; round 3 set early
    for (int frame = 0; frame < 60; ++frame) {
        if (frame == 24) s.Set(2);  // between frames
        engine.Step(1.0 / 60.0);
    }
    return s.log;
}

}  // namespace

TEST(PollWaitTest, ResumesInTheFramesAndOrderOfTheLoopItStandsFor) {
    const auto looked = RunPollScenario(false);
    const auto polled = RunPollScenario(true);
    EXPECT_EQ(polled, looked);
    // The scenario does what it says: all four rounds end, each at a 0.1 s look after its flag.
    const auto rounds = std::count_if(looked.begin(), looked.end(), [](const std::string& l) { return l[0] == 'L'; });
    EXPECT_EQ(rounds, 4);
    EXPECT_NE(std::find(looked.begin(), looked.end(), "L3@36"), looked.end()) << ::testing::PrintToString(looked);
}

// A timed wait that looks in the scheduler against the loop that wakes, looks and waits again:
// the looks draw from one shared sequence, so that both forms log the same only if every look
// comes at the same moment and in the same place among the other timed waits (equal end times
// are ordered by when the waits began), also across frames of uneven length and a look stopped.
namespace {

struct LookScenario {
    std::uint32_t draws = 0;
    std::vector<std::string> log;
};

struct Looking {
    LookScenario* s;
    std::string name;
    std::uint32_t every;  // answers true at every `every`-th draw
};

bool LookOnce(void* context) {
    auto* l = static_cast<Looking*>(context);
    const std::uint32_t draw = ++l->s->draws;
    l->s->log.push_back(l->name + "?" + std::to_string(draw) + "@" + std::to_string(Time::frameCount()));
    return draw % l->every == 0;
}

Routine LookingRoutine(Looking* l, double seconds, bool inScheduler) {
    for (int round = 0; round < 4; ++round) {
        if (inScheduler) {
            co_await LookEvery(seconds, &LookOnce, l);
        } else {
            do co_await WaitForSeconds(seconds);
            while (!LookOnce(l));
        }
        l->s->log.push_back(l->name + "!" + std::to_string(Time::frameCount()));
    }
}

Routine TimedTicker(LookScenario* s, std::string name, double seconds) {
    for (;;) {
        co_await WaitForSeconds(seconds);
        s->log.push_back(name + std::to_string(Time::frameCount()));
    }
}

std::vector<std::string> RunLookScenario(bool inScheduler) {
    Engine engine;
    LookScenario s;
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    Looking a{&s, "a", 3}, b{&s, "b", 2}, c{&s, "c", 5};
    host->StartCoroutine(TimedTicker(&s, "T", 0.1));
    host->StartCoroutine(LookingRoutine(&a, 0.1, inScheduler));
    host->StartCoroutine(LookingRoutine(&b, 0.1, inScheduler));
    host->StartCoroutine(TimedTicker(&s, "U", 0.05));
    const RoutineHandle stopped = host->StartCoroutine(LookingRoutine(&c, 0.15, inScheduler));
    for (int frame = 1; frame <= 90; ++frame) {
        if (frame == 40) stopped.Stop();
        engine.Step(frame % 7 == 0 ? 0.25 : (frame % 2 ? 1.0 / 60.0 : 1.0 / 30.0));
    }
    return s.log;
}

}  // namespace

TEST(LookEveryTest, LooksAtTheMomentsAndInThePlaceOfTheLoopThatWakesToLook) {
    const auto loop = RunLookScenario(false);
    EXPECT_EQ(RunLookScenario(true), loop);
    // The scenario does what it says: looks that answer false (renewals), every round of a and b
    // ending, and no look of c after it was stopped.
    const auto count = [&](const std::string& part) {
        return std::count_if(loop.begin(), loop.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    };
    EXPECT_EQ(count("a!"), 4);
    EXPECT_EQ(count("b!"), 4);
    EXPECT_GT(count("a?") + count("b?"), 12);
    const auto lastC = std::find_if(loop.rbegin(), loop.rend(), [](const std::string& l) { return l[0] == 'c'; });
    ASSERT_NE(lastC, loop.rend());
    EXPECT_LT(std::stoi(lastC->substr(lastC->find('@') == std::string::npos ? 2 : lastC->find('@') + 1)), 41) << *lastC;
}

namespace {

// Change waits that look before they wake.

struct Gate {
    ChangeSignal changed;
    int open = 0;
    std::vector<std::string>* log = nullptr;
};

struct GateLook {
    const Gate* gate;
    int above;
};
bool GateOpenAbove(const void* look) {
    const auto* l = static_cast<const GateLook*>(look);
    return l->gate->open > l->above;
}

// Waits for the gate to open above `above`, then logs; `looks` says how: a loop that wakes at
// every raise and looks, or a wait that looks in its place without waking the routine.
Routine GateWaiter(std::string name, Gate* gate, int above, bool looks) {
    for (int round = 0; round < 3; ++round) {
        const GateLook look{gate, above};
        if (looks) {
            if (gate->open <= above) co_await WaitForChange(gate->changed, &GateOpenAbove, &look);
        } else {
            while (gate->open <= above) co_await WaitForChange(gate->changed);
        }
        gate->log->push_back(name + std::to_string(Time::frameCount()));
        co_await NextFrame();
        above += 2;
    }
}

// Opens the gate a step, and raises, in the given frames.
Routine GateOpener(std::string name, Gate* gate, std::vector<int> frames) {
    for (;;) {
        co_await NextFrame();
        if (std::find(frames.begin(), frames.end(), static_cast<int>(Time::frameCount())) == frames.end()) continue;
        ++gate->open;
        gate->changed.Raise();
        gate->log->push_back(name + std::to_string(Time::frameCount()));
    }
}

std::vector<std::string> RunGates(bool looks) {
    std::vector<std::string> log;
    Engine engine;
    Host* host = GameObject::Create("host")->AddComponent<Host>();
    Gate gate;
    gate.log = &log;
    host->StartCoroutine(GateWaiter("a", &gate, 0, looks));
    host->StartCoroutine(GateOpener("P", &gate, {2, 3, 9, 10, 11}));
    host->StartCoroutine(GateWaiter("b", &gate, 1, looks));
    host->StartCoroutine(GateWaiter("c", &gate, 3, looks));
    host->StartCoroutine(GateOpener("Q", &gate, {3, 5, 12}));
    for (int f = 1; f <= 16; ++f) {
        engine.Step(1.0 / 60.0);
        if (f == 6 || f == 13) {  // between frames
            ++gate.open;
            gate.changed.Raise();
            log.push_back("x" + std::to_string(f));
        }
    }
    return log;
}

// A wait that looks before waking resumes in exactly the frames and order of a routine that wakes
// at every raise, looks and waits again: raises ahead of and behind a waiter in the frame, between
// frames, and several in one frame.
TEST(LookingChangeWaitTest, ALookingChangeWaitResumesWhereTheLoopThatLooksWould) {
    const std::vector<std::string> loop = RunGates(false);
    EXPECT_EQ(RunGates(true), loop);
    // P's raise of frame 2 reaches b and c (behind it) in frame 2, where they look and wait again,
    // and a (ahead) in frame 3; between frames (x6) it reaches everyone in the next frame.
    EXPECT_EQ(loop, (std::vector<std::string>{"P2", "a3", "P3", "b3", "Q3", "a4", "Q5", "b6", "c6", "x6", "a7", "P9",
                                              "b9", "c9", "P10", "P11", "c11", "Q12", "x13"}));
}

}  // namespace
