// Timed waits of many routines against a literal model of them: every wait ends in the first
// frame (after the one it began in) whose time reaches its end, and waits that end in the same
// frame resume in the order of their end times, then in the order they began.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "engine/Engine.h"

using namespace engine;

namespace {

struct Host : Behaviour {};

struct Resume {
    int frame;
    int routine;
    bool operator==(const Resume&) const = default;
};

// The wait of routine `id` before its resume number `n`, in seconds.
double WaitOf(int id, int n, int pattern) {
    const std::uint32_t h = static_cast<std::uint32_t>(id * 7919 + n * 104729) * 2654435761u;
    switch (pattern) {
        case 0: return 0.05;                                      // one duration for all
        case 1: return (1 + (id + n) % 4) / 60.0;                 // a few durations in turn
        case 2: return 0.002 + double(h % 1000) / 1000.0 * 0.3;   // all different
        default: return 0.002 + double(h % 1000) / 1000.0 * 40;   // up to far beyond the next seconds
    }
}

Routine Waits(int id, int pattern, std::vector<Resume>* log) {
    for (int n = 0;; ++n) {
        co_await WaitForSeconds(WaitOf(id, n, pattern));
        log->push_back({static_cast<int>(Time::frameCount()), id});
    }
}

// The same rules, written out plainly: pending waits ordered by (end time, order begun). Every
// wait here is longer than the margin, so none that begins in a frame is due in that frame.
std::vector<Resume> Model(int routines, int pattern, int frames, double (*dt)(int)) {
    struct Pending {
        int id;
        int n;
    };
    std::map<std::pair<double, std::uint64_t>, Pending> pending;
    std::uint64_t seq = 0;
    double now = 0;
    for (int id = 0; id < routines; ++id) pending[{now + WaitOf(id, 0, pattern), ++seq}] = {id, 0};
    std::vector<Resume> out;
    for (int frame = 1; frame <= frames; ++frame) {
        now += dt(frame);
        while (!pending.empty() && pending.begin()->first.first <= now + 1e-9) {
            const Pending p = pending.begin()->second;
            pending.erase(pending.begin());
            out.push_back({frame, p.id});
            pending[{now + WaitOf(p.id, p.n + 1, pattern), ++seq}] = {p.id, p.n + 1};
        }
    }
    return out;
}

double Steady(int /*frame*/) { return 1.0 / 60.0; }
// Now and then a frame that lasts seconds (a stalled device, a time-scale jump).
double Hitches(int frame) { return frame % 97 == 0 ? 7.5 : frame % 31 == 0 ? 0.9 : 1.0 / 60.0; }

TEST(RoutineTimingTest, ManyTimedWaitsResumeWhenAndInTheOrderTheyAreDue) {
    struct Case {
        int pattern;
        int routines;  // enough, in the first cases, that the scheduler's buffers pass their first sizes
        int frames;
        double (*dt)(int);
    };
    const Case cases[] = {{0, 1500, 40, Steady}, {1, 1500, 40, Steady}, {2, 1500, 40, Steady},
                          {3, 300, 3000, Steady}, {2, 100, 600, Hitches}, {3, 300, 600, Hitches}};
    for (const Case& c : cases) {
        const int pattern = c.pattern;
        std::vector<Resume> log;
        {
            Engine engine;
            Host* host = GameObject::Create("host")->AddComponent<Host>();
            for (int id = 0; id < c.routines; ++id) host->StartCoroutine(Waits(id, pattern, &log));
            for (int f = 1; f <= c.frames; ++f) engine.Step(c.dt(f));
        }
        const std::vector<Resume> expected = Model(c.routines, pattern, c.frames, c.dt);
        ASSERT_GT(expected.size(), std::size_t(c.routines)) << "pattern " << pattern;
        ASSERT_EQ(log.size(), expected.size()) << "pattern " << pattern;
        const auto mismatch = std::mismatch(log.begin(), log.end(), expected.begin());
        EXPECT_TRUE(mismatch.first == log.end())
            << "pattern " << pattern << ", " << c.frames << " frames: resume " << (mismatch.first - log.begin()) << " was routine " << mismatch.first->routine
            << " in frame " << mismatch.first->frame << ", expected routine " << mismatch.second->routine << " in frame "
            << mismatch.second->frame;
    }
}

Routine WaitOnce(int id, double seconds, std::vector<Resume>* log) {
    co_await WaitForSeconds(seconds);
    log->push_back({static_cast<int>(Time::frameCount()), id});
}

// Waits begun between frames or from other phases, after the timed pass has looked at what comes
// first, still come before the longer waits already there, whether one, a few or many durations
// are waiting.
TEST(RoutineTimingTest, AShorterWaitBegunAfterTheTimedPassLookedStillComesFirst) {
    constexpr double kDt = 1.0 / 60.0;
    for (int durations : {1, 3, 12}) {
        std::vector<Resume> log;
        {
            Engine engine;
            Host* host = GameObject::Create("host")->AddComponent<Host>();
            for (int d = 0; d < durations; ++d) host->StartCoroutine(WaitOnce(100 + d, 1.0 + 0.1 * d, &log));
            engine.Step(kDt);  // the timed pass finds the first of them not due yet
            host->StartCoroutine(WaitOnce(1, 0.1, &log));
            for (int f = 0; f < 140; ++f) engine.Step(kDt);
        }
        ASSERT_EQ(log.size(), std::size_t(durations) + 1) << durations << " durations";
        EXPECT_EQ(log.front(), (Resume{7, 1})) << durations << " durations";  // 1/60 + 0.1 is reached in frame 7
        EXPECT_EQ(log[1], (Resume{60, 100})) << durations << " durations";
    }
}

}  // namespace
