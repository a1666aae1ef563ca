#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"

using namespace engine;

namespace {

// ---------------------------------------------------------------------------------------------
// Eases

struct EaseCase {
    Ease ease;
    double t;
    double expected;
};

constexpr double kPi = std::numbers::pi;
constexpr double kC1 = 1.70158;
constexpr double kC2 = kC1 * 1.525;

TEST(EaseTest, MatchesClosedFormsAtSamplePoints) {
    const double r2 = std::sqrt(2.0) / 2.0;
    const double r34 = std::sqrt(0.75);
    const std::vector<EaseCase> cases = {
        {Ease::Linear, 0.3, 0.3},
        {Ease::InSine, 0.5, 1.0 - r2},
        {Ease::OutSine, 0.5, r2},
        {Ease::OutSine, 1.0 / 3.0, 0.5},
        {Ease::InOutSine, 0.25, (1.0 - r2) / 2.0},
        {Ease::InOutSine, 0.5, 0.5},
        {Ease::InQuad, 0.5, 0.25},
        {Ease::OutQuad, 0.5, 0.75},
        {Ease::InOutQuad, 0.25, 0.125},
        {Ease::InOutQuad, 0.75, 0.875},
        {Ease::InCubic, 0.5, 0.125},
        {Ease::OutCubic, 0.5, 0.875},
        {Ease::InOutCubic, 0.25, 0.0625},
        {Ease::InOutCubic, 0.75, 0.9375},
        {Ease::InQuart, 0.5, 0.0625},
        {Ease::OutQuart, 0.5, 0.9375},
        {Ease::InOutQuart, 0.25, 0.03125},
        {Ease::InOutQuart, 0.75, 0.96875},
        {Ease::InCirc, 0.5, 1.0 - r34},
        {Ease::OutCirc, 0.5, r34},
        {Ease::InOutCirc, 0.25, (1.0 - r34) / 2.0},
        {Ease::InOutCirc, 0.75, (1.0 + r34) / 2.0},
        // Back: c3 t^3 - c1 t^2 with c3 = c1 + 1, mirrored for out; the in-out form uses c1 * 1.525.
        {Ease::InBack, 0.5, (kC1 + 1) * 0.125 - kC1 * 0.25},
        {Ease::OutBack, 0.5, 1.0 - ((kC1 + 1) * 0.125 - kC1 * 0.25)},
        {Ease::InBack, 0.25, (kC1 + 1) / 64.0 - kC1 / 16.0},
        {Ease::InOutBack, 0.25, 0.25 * ((kC2 + 1) * 0.5 - kC2) / 2.0},
        {Ease::InOutBack, 0.75, (0.25 * ((kC2 + 1) * -0.5 + kC2) + 2.0) / 2.0},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(EaseValue(c.ease, c.t), c.expected, 1e-12) << "ease " << int(c.ease) << " at " << c.t;
    }
}

TEST(EaseTest, EveryEaseRunsFromZeroToOneAndOnlyBackLeavesTheRange) {
    for (int i = 0; i <= int(Ease::InOutBack); ++i) {
        const auto ease = static_cast<Ease>(i);
        const bool back = ease == Ease::InBack || ease == Ease::OutBack || ease == Ease::InOutBack;
        EXPECT_NEAR(EaseValue(ease, 0.0), 0.0, 1e-12) << i;
        EXPECT_NEAR(EaseValue(ease, 1.0), 1.0, 1e-12) << i;
        // Outside 0..1 the share is clamped.
        EXPECT_NEAR(EaseValue(ease, -0.5), 0.0, 1e-12) << i;
        EXPECT_NEAR(EaseValue(ease, 1.5), 1.0, 1e-12) << i;
        double lo = 0, hi = 1;
        for (int k = 1; k < 100; ++k) {
            const double v = EaseValue(ease, k / 100.0);
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        if (back) EXPECT_TRUE(lo < -0.05 || hi > 1.05) << i;
        else EXPECT_TRUE(lo >= 0.0 && hi <= 1.0) << i;
    }
    // The overshoot of out-back peaks near 1.1.
    double peak = 0;
    for (int k = 0; k <= 1000; ++k) peak = std::max(peak, EaseValue(Ease::OutBack, k / 1000.0));
    EXPECT_NEAR(peak, 1.1, 0.01);
}

TEST(EaseTest, CurvesWorkedOutInPlaceGiveTheSameBitsAsTheFullCurve) {
    // Replays depend on every share to the bit: the inline paths must not drift from EaseCurve.
    const double odd[] = {-1.0, -0.0, 0.0, 1e-300, 0.1, 1.0 / 3.0, 0.5, 0.7, 0.9999999999, 1.0, 1.0 + 1e-15, 2.0};
    for (const Ease ease : {Ease::Linear, Ease::OutQuad}) {
        for (const double t : odd)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(EaseValue(ease, t)), std::bit_cast<std::uint64_t>(EaseCurve(ease, t)))
                << int(ease) << " at " << t;
        for (int k = 0; k <= 4096; ++k) {
            const double t = k / 4096.0 * 1.25 - 0.125;
            ASSERT_EQ(std::bit_cast<std::uint64_t>(EaseValue(ease, t)), std::bit_cast<std::uint64_t>(EaseCurve(ease, t)))
                << int(ease) << " at " << t;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Tweens in the frame loop

constexpr double kDt = 0.125;

void ExpectNear(const glm::vec3& actual, const glm::vec3& expected) {
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(actual[i], expected[i], 1e-5) << "axis " << i;
}  // exact in binary, so that frame sums land on the durations

// Starts a tween from its Update when `startFrame` comes.
struct Starter : Behaviour {
    std::function<void()> action;
    std::uint64_t startFrame = 1;
    void Update() override {
        if (Time::frameCount() == startFrame && action) action();
    }
};

// Reads a value after the tween phase.
struct LateProbe : Behaviour {
    std::function<void()> probe;
    void LateUpdate() override {
        if (probe) probe();
    }
};

class TweenTest : public ::testing::Test {
protected:
    void Frames(int n, double dt = kDt) {
        for (int i = 0; i < n; ++i) engine.Step(dt);
    }
    Tween FloatTween(float end, double duration) {
        return To([this] { return value; }, [this](float v) { value = v; }, end, duration);
    }
    int Frame() const { return static_cast<int>(engine.time().frameCount); }
    Transform* NewTransform(const char* name = "t") { return GameObject::Create(name)->transform(); }

    // Declared before the engine: tweens still running when it goes report their end here.
    std::vector<std::string> events;
    float value = 0;
    Engine engine;
};

TEST_F(TweenTest, AdvancesOncePerFrameAndLandsExactlyOnTheEndValueInItsLastFrame) {
    int completedFrame = -1;
    FloatTween(10.0f, 0.5).SetEase(Ease::Linear).OnComplete([&] { completedFrame = Frame(); });
    std::vector<float> seen;
    for (int i = 0; i < 5; ++i) {
        Frames(1);
        seen.push_back(value);
    }
    EXPECT_EQ(seen, (std::vector<float>{2.5f, 5.0f, 7.5f, 10.0f, 10.0f}));
    EXPECT_EQ(completedFrame, 4);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

TEST_F(TweenTest, DefaultEaseIsOutQuadAndSumsOfUnevenFramesStillFinish) {
    FloatTween(1.0f, 1.0);
    Frames(4);  // half way
    EXPECT_FLOAT_EQ(value, 0.75f);
    value = 0;
    bool done = false;
    FloatTween(1.0f, 0.5).OnComplete([&] { done = true; });
    Frames(30, 1.0 / 60.0);  // 30 x (1/60) falls a few ulps short of 0.5
    EXPECT_TRUE(done);
    EXPECT_EQ(value, 1.0f);
}

TEST_F(TweenTest, TweenStartedInUpdateMovesThatFrameOneStartedByATweenCallbackTheNext) {
    auto* starter = GameObject::Create("s")->AddComponent<Starter>();
    starter->startFrame = 2;
    float second = 0;
    starter->action = [&] {
        FloatTween(1.0f, 0.25).SetEase(Ease::Linear).OnComplete([&] {
            To([&] { return second; }, [&](float v) { second = v; }, 1.0f, 0.25).SetEase(Ease::Linear);
        });
    };
    Frames(2);
    EXPECT_FLOAT_EQ(value, 0.5f);  // frame 2 already advanced it
    Frames(1);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(second, 0.0f);  // started in the tween phase of frame 3: not advanced yet
    Frames(1);
    EXPECT_FLOAT_EQ(second, 0.5f);
}

Routine MoveAndWait(Transform* t, bool* arrivedInTime) {
    TweenPosition(t, glm::vec3(4, 0, 0), 0.5);
    co_await WaitForSeconds(0.5);
    *arrivedInTime = t->position() == glm::vec3(4, 0, 0);
}

TEST_F(TweenTest, TweenStartedBesideAnEqualWaitHasLandedWhenTheWaitEnds) {
    auto* host = GameObject::Create("host")->AddComponent<Starter>();
    Transform* t = NewTransform();
    bool arrived = false;
    host->startFrame = 1;
    host->action = [&] { host->StartCoroutine(MoveAndWait(t, &arrived)); };
    Frames(1, 1.0 / 60.0);
    Frames(60, 1.0 / 60.0);
    EXPECT_TRUE(arrived);
}

TEST_F(TweenTest, DelayIsCountedFirstAndTheStartValueIsReadWhenItEnds) {
    bool updatedDuringDelay = false;
    Tween t = FloatTween(10.0f, 0.25).SetEase(Ease::Linear).SetDelay(0.25).OnUpdate([&] {
        if (Frame() < 2) updatedDuringDelay = true;
    });
    Frames(1);
    EXPECT_EQ(value, 0.0f);
    value = 6.0f;  // moved by someone else while the tween waits
    Frames(1);     // delay over: starts from 6
    EXPECT_EQ(value, 6.0f);
    Frames(1);
    EXPECT_FLOAT_EQ(value, 8.0f);
    Frames(1);
    EXPECT_EQ(value, 10.0f);
    EXPECT_FALSE(t.IsActive());
    EXPECT_FALSE(updatedDuringDelay);
}

TEST_F(TweenTest, TimeScaleZeroFreezesScaledTweensButNotUnscaledOnes) {
    float unscaled = 0;
    FloatTween(1.0f, 0.5).SetEase(Ease::Linear);
    To([&] { return unscaled; }, [&](float v) { unscaled = v; }, 1.0f, 0.5).SetEase(Ease::Linear).SetUpdate(true);
    Time::SetTimeScale(0);
    Frames(2);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FLOAT_EQ(unscaled, 0.5f);
    Time::SetTimeScale(2);
    Frames(1);
    EXPECT_FLOAT_EQ(value, 0.5f);  // 0.125 s of real time at double speed
    EXPECT_FLOAT_EQ(unscaled, 0.75f);
}

TEST_F(TweenTest, DelayedCallsRunOnceInScaledOrRealTime) {
    std::vector<std::string> calls;
    DelayedCall(
        0.25, [&] { calls.push_back("scaled@" + std::to_string(Frame())); }, false);
    DelayedCall(
        0.25, [&] { calls.push_back("real@" + std::to_string(Frame())); }, true);
    DelayedCall(
        0, [&] { calls.push_back("zero@" + std::to_string(Frame())); }, false);
    Time::SetTimeScale(0);
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero@1", "real@2"}));
    Time::SetTimeScale(1);
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"zero@1", "real@2", "scaled@5"}));
}

// ---------------------------------------------------------------------------------------------
// Killing

TEST_F(TweenTest, KillByTargetWithOrWithoutCompleting) {
    Transform* a = NewTransform("a");
    Transform* b = NewTransform("b");
    TweenLocalPosition(a, glm::vec3(8, 0, 0), 1.0)
        .SetEase(Ease::Linear)
        .OnUpdate([&] { events.push_back("a:update"); })
        .OnComplete([&] { events.push_back("a:complete"); })
        .OnKill([&] { events.push_back("a:kill"); });
    TweenScale(a, 3.0f, 1.0).OnKill([&] { events.push_back("a2:kill"); });
    TweenLocalPosition(b, glm::vec3(0, 8, 0), 1.0).SetEase(Ease::Linear).OnComplete([&] { events.push_back("b:complete"); }).OnKill([&] {
        events.push_back("b:kill");
    });
    Frames(2);
    events.clear();
    EXPECT_TRUE(IsTweening(a));

    // Without completing: the value stays where it is, only OnKill runs.
    EXPECT_EQ(KillTweens(a), 2);
    EXPECT_EQ(a->localPosition(), glm::vec3(2, 0, 0));
    EXPECT_EQ(events, (std::vector<std::string>{"a:kill", "a2:kill"}));
    EXPECT_FALSE(IsTweening(a));
    EXPECT_TRUE(IsTweening(b));
    EXPECT_EQ(KillTweens(a), 0);

    // Completing: end value, then OnUpdate, OnComplete, OnKill.
    events.clear();
    TweenLocalPosition(a, glm::vec3(0, 0, 5), 1.0)
        .OnUpdate([&] { events.push_back("c:update"); })
        .OnComplete([&] { events.push_back("c:complete"); })
        .OnKill([&] { events.push_back("c:kill"); });
    EXPECT_EQ(KillTweens(a, true), 1);
    EXPECT_EQ(a->localPosition(), glm::vec3(0, 0, 5));
    EXPECT_EQ(events, (std::vector<std::string>{"c:update", "c:complete", "c:kill"}));
    EXPECT_EQ(b->localPosition(), glm::vec3(0, 2, 0));
    Frames(1);
    EXPECT_EQ(a->localPosition(), glm::vec3(0, 0, 5));
    EXPECT_EQ(b->localPosition(), glm::vec3(0, 3, 0));
}

// Killing by target goes through that target's tweens in the order they were made, also when an
// older tween was given the target later; a tween moved to another target is no longer its old one's.
TEST_F(TweenTest, KillByTargetFollowsCreationOrderAcrossChangedTargets) {
    int x = 0, y = 0;
    auto value = [this](const char* name) { return TweenValue(0, 1, 1.0, [](float) {}).OnKill([this, name] { events.push_back(name); }); };
    Tween first = value("first").SetTarget(&y);
    value("second").SetTarget(&x);
    value("third").SetTarget(&x);
    first.SetTarget(&x);  // the oldest, filed under x only now
    value("fourth").SetTarget(&y);
    value("fifth").SetTarget(&x).SetTarget(&y);
    EXPECT_EQ(KillTweens(&x), 3);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_FALSE(IsTweening(&x));
    events.clear();
    EXPECT_EQ(KillTweens(&y), 2);
    EXPECT_EQ(events, (std::vector<std::string>{"fourth", "fifth"}));
}

// A kill ends the tweens the target had when it began: one made by a completion callback of the
// kill stays, one that a callback already ended is not counted again.
TEST_F(TweenTest, KillByTargetEndsOnlyTheTweensItFound) {
    int x = 0, other = 0;
    Tween last;
    TweenValue(0, 1, 1.0, [](float) {}).SetTarget(&other);
    TweenValue(0, 1, 1.0, [](float) {}).SetTarget(&x).OnComplete([&] {
        events.push_back("first");
        last.Kill();
        TweenValue(0, 1, 1.0, [](float) {}).SetTarget(&x).OnKill([this] { events.push_back("made while killing"); });
    });
    TweenValue(0, 1, 1.0, [](float) {}).SetTarget(&other);
    last = TweenValue(0, 1, 1.0, [](float) {}).SetTarget(&x).OnKill([this] { events.push_back("last"); });
    EXPECT_EQ(KillTweens(&x, true), 1);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "last"}));
    EXPECT_TRUE(IsTweening(&x));
    EXPECT_TRUE(IsTweening(&other));
    EXPECT_EQ(KillTweens(&x), 1);
    EXPECT_EQ(events.back(), "made while killing");
}

// A test's own record of the tweens it started and the target each should have: what the
// manager's answers are held to.
struct Live {
    Tween tween;
    int* target;
};

long LiveOn(const std::vector<Live>& tweens, const int* target) {
    return std::count_if(tweens.begin(), tweens.end(), [&](const Live& l) { return l.target == target && l.tween.IsActive(); });
}

// Many targets, each with a few tweens that end, are killed or move to other targets (or to
// none) at random: whether a target is tweening, and how many a kill ends, follow a plain count.
TEST_F(TweenTest, KillsAndLooksByTargetFollowTheLiveTweensOfManyTargets) {
    std::mt19937 rng(9);
    std::vector<int> targets(300);
    std::vector<Live> tweens;
    auto liveOf = [&](const int* target) { return LiveOn(tweens, target); };
    for (int round = 0; round < 3000; ++round) {
        int* target = &targets[rng() % targets.size()];
        switch (rng() % 6) {
            case 0:
            case 1:
                tweens.push_back({TweenValue(0, 1, 0.02 * static_cast<double>(1 + rng() % 20), [](float) {}).SetTarget(target), target});
                break;
            case 2: {
                const auto expected = liveOf(target);
                EXPECT_EQ(KillTweens(target, rng() % 2 == 0), expected) << "round " << round;
                break;
            }
            case 3:
                if (!tweens.empty()) {
                    Live& l = tweens[rng() % tweens.size()];
                    l.target = rng() % 4 ? target : nullptr;
                    l.tween.SetTarget(l.target);
                }
                break;
            case 4: Frames(1); break;
            default: EXPECT_EQ(IsTweening(target), liveOf(target) > 0) << "round " << round; break;
        }
        std::erase_if(tweens, [](const Live& l) { return !l.tween.IsActive(); });
    }
    for (int& t : targets) EXPECT_EQ(IsTweening(&t), liveOf(&t) > 0);
}

// The same questions asked from callbacks while the frame's pass runs, with tweens ending before,
// at and after the asking one, and new ones started: each live tween is found once.
TEST_F(TweenTest, KillsAndLooksFromCallbacksInTheFrameFindEachLiveTweenOnce) {
    std::mt19937 rng(23);
    std::vector<int> targets(12);
    std::vector<Live> tweens;
    auto liveOf = [&](const int* target) { return LiveOn(tweens, target); };
    int asked = 0;
    std::function<void()> ask = [&] {
        int* target = &targets[rng() % targets.size()];
        switch (rng() % 4) {
            case 0: {
                const auto expected = liveOf(target);
                EXPECT_EQ(KillTweens(target, rng() % 2 == 0), expected) << "frame " << Frame();
                break;
            }
            case 1: EXPECT_EQ(IsTweening(target), liveOf(target) > 0) << "frame " << Frame(); break;
            case 2: {
                Tween t = TweenValue(0, 1, 0.02 * static_cast<double>(1 + rng() % 8), [](float) {}).SetTarget(target);
                if (rng() % 3 == 0) t.OnUpdate(ask);
                tweens.push_back({t, target});
                break;
            }
            default:
                if (!tweens.empty()) tweens[rng() % tweens.size()].tween.Kill();
                break;
        }
        ++asked;
    };
    for (int frame = 0; frame < 200; ++frame) {
        for (int k = 0; k < 6; ++k) {
            int* target = &targets[rng() % targets.size()];
            Tween t = TweenValue(0, 1, 0.02 * static_cast<double>(1 + rng() % 8), [](float) {}).SetTarget(target);
            if (rng() % 3 == 0) t.OnUpdate(ask);
            tweens.push_back({t, target});
        }
        Frames(1);
        std::erase_if(tweens, [](const Live& l) { return !l.tween.IsActive(); });
        for (int& t : targets) ASSERT_EQ(IsTweening(&t), liveOf(&t) > 0) << "frame " << Frame();
    }
    EXPECT_GT(asked, 400);
}

TEST_F(TweenTest, CompletingDuringTheDelayJumpsToTheEnd) {
    value = 3;
    bool done = false;
    Tween t = FloatTween(9.0f, 1.0).SetDelay(5.0).OnComplete([&] { done = true; });
    Frames(1);
    t.Complete();
    EXPECT_EQ(value, 9.0f);
    EXPECT_TRUE(done);
    EXPECT_FALSE(t.IsActive());
}

TEST_F(TweenTest, KillAllEndsEveryTweenButThoseItsCallbacksStart) {
    float other = 0;
    FloatTween(1.0f, 1.0).OnComplete([&] {
        events.push_back("first:complete");
        To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 0.25).SetEase(Ease::Linear);
    });
    DelayedCall(
        10, [&] { events.push_back("call"); }, false);
    engine.tweens().KillAll(true);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"first:complete", "call"}));
    EXPECT_EQ(engine.tweens().ActiveCount(), 1u);
    Frames(1);
    EXPECT_FLOAT_EQ(other, 0.5f);

    engine.tweens().KillAll();
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
    Frames(1);
    EXPECT_FLOAT_EQ(other, 0.5f);
}

TEST_F(TweenTest, CallbacksMayKillOrCompleteTheirOwnAndOtherTweens) {
    float other = 0;
    Tween victim = To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0).OnKill([&] { events.push_back("victim:kill"); });
    Tween self;
    self = FloatTween(1.0f, 1.0)
               .SetEase(Ease::Linear)
               .OnUpdate([&] {
                   events.push_back("update");
                   if (Frame() == 2) {
                       victim.Kill();
                       self.Kill();
                   }
               })
               .OnComplete([&] { events.push_back("complete"); })
               .OnKill([&] { events.push_back("kill"); });
    Frames(4);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "update", "victim:kill", "kill"}));
    EXPECT_FLOAT_EQ(value, 0.25f);

    // Completing itself from OnUpdate: one jump to the end, callbacks once each.
    events.clear();
    self = FloatTween(5.0f, 1.0)
               .OnUpdate([&] {
                   events.push_back("update");
                   self.Complete();
               })
               .OnComplete([&] { events.push_back("complete"); })
               .OnKill([&] { events.push_back("kill"); });
    Frames(1);
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"update", "update", "complete", "kill"}));
    Frames(1);
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(TweenTest, OldHandlesDoNothingToTheTweenThatReusesTheirSlot) {
    Tween old = FloatTween(1.0f, 0.125);
    Frames(1);
    EXPECT_FALSE(old.IsActive());
    float other = 0;
    Tween fresh = To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 1.0).SetEase(Ease::Linear);
    old.Kill();
    old.SetDelay(100).SetEase(Ease::InBack);
    EXPECT_TRUE(fresh.IsActive());
    Frames(1);
    EXPECT_FLOAT_EQ(other, 0.125f);
    EXPECT_FALSE(Tween().IsActive());
    EXPECT_FALSE(TweenPosition(nullptr, glm::vec3(1), 1.0).IsActive());
}

TEST_F(TweenTest, ATweenStartedRightAfterOthersWereKilledStepsOncePerFrame) {
    // Tweens killed between frames are still listed until the next pass; the tweens started after
    // them, whatever slots they get, must each step once in that pass.
    struct Case {
        const char* name;
        std::function<void(std::vector<Tween>&, int&)> kill;
    };
    int target = 0;
    const std::vector<Case> cases = {
        {"by handle", [](std::vector<Tween>& ts, int&) { for (Tween& t : ts) t.Kill(); }},
        {"completed by handle", [](std::vector<Tween>& ts, int&) { for (Tween& t : ts) t.Complete(); }},
        {"by target", [](std::vector<Tween>&, int& tgt) { KillTweens(&tgt); }},
        {"all", [this](std::vector<Tween>&, int&) { engine.tweens().KillAll(); }},
    };
    for (const Case& c : cases) {
        std::vector<float> old(6, 0.0f);
        std::vector<Tween> olds;
        for (float& v : old) olds.push_back(To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0).SetTarget(&target));
        Frames(1);
        c.kill(olds, target);
        std::vector<float> fresh(8, 0.0f);
        for (float& v : fresh) To([&v] { return v; }, [&v](float x) { v = x; }, 1.0f, 1.0).SetEase(Ease::Linear);
        Frames(1);
        for (const float v : fresh) EXPECT_FLOAT_EQ(v, 0.125f) << c.name;
        for (const Tween& t : olds) EXPECT_FALSE(t.IsActive()) << c.name;
        engine.tweens().KillAll();
        Frames(1);
    }
}

TEST_F(TweenTest, AThrowingCallbackEndsOnlyItsTweenAndIsLogged) {
    LogCapture capture;
    bool killed = false;
    FloatTween(1.0f, 1.0).OnUpdate([] { throw std::runtime_error("bad update"); }).OnKill([&] { killed = true; });
    float other = 0;
    To([&] { return other; }, [&](float v) { other = v; }, 1.0f, 0.25).SetEase(Ease::Linear);
    Frames(2);
    EXPECT_TRUE(capture.Contains("bad update"));
    EXPECT_TRUE(killed);
    EXPECT_EQ(other, 1.0f);
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

// ---------------------------------------------------------------------------------------------
// Linked objects

struct Gauge : Behaviour {
    float fill = 0;
};

TEST_F(TweenTest, TweensOfADestroyedObjectAreDroppedWithoutTouchingIt) {
    GameObject* go = GameObject::Create("mover");
    Transform* t = go->transform();
    auto* gauge = go->AddComponent<Gauge>();
    TweenPosition(t, glm::vec3(1, 2, 3), 1.0)
        .OnUpdate([&] { events.push_back("move:update"); })
        .OnComplete([&] { events.push_back("move:complete"); })
        .OnKill([&] { events.push_back("move:kill"); });
    // A custom tween that writes into the object, linked to it.
    To([gauge] { return gauge->fill; }, [gauge](float v) { gauge->fill = v; }, 1.0f, 1.0)
        .SetLink(go)
        .OnUpdate([&] { events.push_back("fill:update"); })
        .OnKill([&] { events.push_back("fill:kill"); });
    Frames(1);
    events.clear();
    Destroy(go);  // goes at the end of the next frame, after that frame's tweens
    Frames(1);
    EXPECT_EQ(events, (std::vector<std::string>{"move:update", "fill:update"}));
    EXPECT_FALSE(IsTweening(t));  // the address may be reused by a new object
    events.clear();
    Frames(1);  // would write into freed memory if the tweens were not dropped
    EXPECT_EQ(events, (std::vector<std::string>{"move:kill", "fill:kill"}));
    EXPECT_EQ(engine.tweens().ActiveCount(), 0u);
}

// An object outside any scene: the engine does not see it die, only its lifeline tells.
struct Loose : Object {
    std::string name = "loose";
    const std::string& GetName() const override { return name; }
    void SetName(std::string n) override { name = std::move(n); }
};

// Tweens learn of deaths the engine tells them of (destroyed now, at the end of a frame, or from a
// callback in the middle of the pass) and of deaths nobody told, in any mix: a tween steps in
// exactly the frames whose tween phase finds its object alive, then ends once.
TEST_F(TweenTest, TweensEndOnceTheirObjectDiesHoweverItsDeathBecomesKnown) {
    std::mt19937 rng(5);
    struct Mover {
        GameObject* go = nullptr;
        std::unique_ptr<Loose> loose;
        bool alive = false;
        bool dyingAtFrameEnd = false;
        int steps = 0, stepsAtDeath = -1, kills = 0;
    };
    std::vector<Mover> movers(48);
    auto start = [&](Mover& m) {
        m = Mover{};
        m.alive = true;
        auto count = [&m] { ++m.steps; };
        auto killed = [&m] { ++m.kills; };
        switch (rng() % 3) {
            case 0:  // a transform tween: its guard is the child's lifeline
                m.go = GameObject::Create("mover");
                GameObject::Create("part", m.go->transform());
                TweenLocalPosition(m.go->transform()->GetChild(0), glm::vec3(1), 100).OnUpdate(count).OnKill(killed);
                break;
            case 1:  // a linked custom tween
                m.go = GameObject::Create("mover");
                TweenValue(0, 1, 100, [](float) {}).SetLink(m.go).OnUpdate(count).OnKill(killed);
                break;
            default:
                m.loose = std::make_unique<Loose>();
                TweenValue(0, 1, 100, [](float) {}).SetLink(m.loose.get()).OnUpdate(count).OnKill(killed);
                break;
        }
    };
    auto kill = [&](Mover& m, bool atFrameEnd) {
        if (!m.alive || m.dyingAtFrameEnd) return;
        if (!m.loose && atFrameEnd) {
            Destroy(m.go);
            m.dyingAtFrameEnd = true;
            return;
        }
        if (m.loose) m.loose.reset();
        else DestroyImmediate(m.go);
        m.alive = false;
        m.stepsAtDeath = m.steps;
    };
    // Two tweens that kill movers in the middle of the pass, one listed before every mover and one
    // after the first ones: a death then comes before some movers' steps and after others'.
    int midPass = 0;
    auto killer = [&] {
        if (rng() % 2) kill(movers[rng() % movers.size()], false);
        ++midPass;
    };
    TweenValue(0, 1, 1000, [](float) {}).OnUpdate(killer);
    for (std::size_t i = 0; i < movers.size(); ++i) {
        start(movers[i]);
        if (i == movers.size() / 2) TweenValue(0, 1, 1000, [](float) {}).OnUpdate(killer);
    }
    for (int frame = 0; frame < 150; ++frame) {
        for (int k = 0; k < 4; ++k) {
            Mover& m = movers[rng() % movers.size()];
            if (m.alive) kill(m, rng() % 2 == 0);
            else if (m.kills == 1) start(m);  // its old tween has ended
        }
        std::vector<int> before(movers.size());
        for (std::size_t i = 0; i < movers.size(); ++i) before[i] = movers[i].alive ? movers[i].steps : -1;
        Frames(1);
        for (std::size_t i = 0; i < movers.size(); ++i) {
            Mover& m = movers[i];
            if (m.dyingAtFrameEnd) {  // gone after this frame's tweens
                m.dyingAtFrameEnd = false;
                m.alive = false;
                m.stepsAtDeath = m.steps;
            }
            if (m.alive) EXPECT_EQ(m.steps, before[i] + 1) << "mover " << i << " frame " << frame;
            else EXPECT_EQ(m.steps, m.stepsAtDeath) << "a dead mover stepped: " << i << " frame " << frame;
            EXPECT_LE(m.kills, m.alive ? 0 : 1) << "mover " << i << " frame " << frame;
        }
    }
    Frames(1);
    for (std::size_t i = 0; i < movers.size(); ++i) EXPECT_EQ(movers[i].kills, movers[i].alive ? 0 : 1) << "mover " << i;
    EXPECT_GT(midPass, 250);
    engine.tweens().KillAll();  // their callbacks use the movers
}

TEST_F(TweenTest, KillingATweenOfADestroyedObjectNeverWritesToIt) {
    GameObject* go = GameObject::Create("mover");
    bool completed = false, killed = false;
    Tween t = TweenScale(go->transform(), 2.0f, 1.0).OnComplete([&] { completed = true; }).OnKill([&] { killed = true; });
    DestroyImmediate(go);
    t.Complete();
    EXPECT_FALSE(completed);
    EXPECT_TRUE(killed);
}

// ---------------------------------------------------------------------------------------------
// Routines awaiting tweens

struct Host : Behaviour {};

Routine AwaitTween(Tween tween, int* resumedFrame) {
    co_await WaitForTween(tween);
    *resumedFrame = static_cast<int>(Time::frameCount());
}

TEST_F(TweenTest, RoutineAwaitingATweenResumesTheFrameAfterItEnds) {
    auto* host = GameObject::Create("host")->AddComponent<Host>();
    int afterComplete = -1, afterKill = -1, afterNone = -1;
    host->StartCoroutine(AwaitTween(FloatTween(1.0f, 0.25), &afterComplete));
    Tween killed = FloatTween(2.0f, 10.0);
    host->StartCoroutine(AwaitTween(killed, &afterKill));
    host->StartCoroutine(AwaitTween(Tween(), &afterNone));
    Frames(1);
    EXPECT_EQ(afterNone, 1);  // waiting for no tween lasts one frame
    killed.Kill();
    Frames(1);
    EXPECT_EQ(afterKill, 2);
    EXPECT_EQ(afterComplete, -1);  // completed in frame 2's tween phase, after the routines ran
    Frames(1);
    EXPECT_EQ(afterComplete, 3);
}

// ---------------------------------------------------------------------------------------------
// Transform helpers

TEST_F(TweenTest, SingleAxisTweensLeaveTheOtherAxesToTheirOwnTweens) {
    GameObject* parent = GameObject::Create("parent");
    parent->transform()->SetPosition(glm::vec3(10, 0, 0));
    Transform* t = GameObject::Create("child", parent->transform())->transform();
    t->SetLocalPosition(glm::vec3(0, 0, 7));
    TweenPositionX(t, 14.0f, 0.5).SetEase(Ease::Linear);  // world x: 10 -> 14
    TweenLocalPositionY(t, 4.0f, 0.25).SetEase(Ease::Linear);
    Frames(1);
    ExpectNear(t->position(), glm::vec3(11, 2, 7));
    Frames(3);
    ExpectNear(t->position(), glm::vec3(14, 4, 7));
    ExpectNear(t->localPosition(), glm::vec3(4, 4, 7));

    TweenScaleZ(t, 3.0f, 0.25).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_EQ(t->localScale(), glm::vec3(1, 1, 2));
}

TEST_F(TweenTest, RotationsTurnAlongTheShorterArc) {
    Transform* t = NewTransform();
    // 270 degrees about Y is the same as -90: the way there goes through -45.
    TweenRotationEuler(t, glm::vec3(0, 270, 0), 0.25).SetEase(Ease::Linear);
    Frames(1);
    const glm::vec3 mid = t->rotation() * glm::vec3(0, 0, 1);
    const float c = std::sqrt(0.5f);
    EXPECT_NEAR(mid.x, -c, 1e-5);
    EXPECT_NEAR(mid.z, c, 1e-5);
    Frames(1);
    const glm::vec3 end = t->rotation() * glm::vec3(0, 0, 1);
    EXPECT_NEAR(end.x, -1, 1e-5);
    EXPECT_NEAR(end.z, 0, 1e-5);

    // A custom quaternion tween whose end has the opposite sign still takes the short way.
    glm::quat q(1, 0, 0, 0);
    const glm::quat target = -glm::angleAxis(float(kPi / 2), glm::vec3(0, 1, 0));
    To([&] { return q; }, [&](glm::quat v) { q = v; }, target, 0.25).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_NEAR(std::abs(glm::dot(q, glm::angleAxis(float(kPi / 4), glm::vec3(0, 1, 0)))), 1.0, 1e-5);
}

TEST_F(TweenTest, TransformTurnsGiveTheSameBitsAsASphericalMixOfTheirEnds) {
    // The turn of a transform keeps what depends on its two ends from the first frame on; every
    // frame must still land on the bits of glm::slerp, as a quaternion getter / setter tween has.
    struct Turn {
        glm::vec3 from, to;  // Euler degrees
    };
    const std::vector<Turn> turns = {
        {{0, 10, 0}, {0, 100, 0}},      // a plain turn
        {{0, 0, 0}, {0, 270, 0}},       // the end on the far side: the short way, negated
        {{0, 45, 0}, {0, 45.001f, 0}},  // so near that the mix is linear
        {{30, 60, 10}, {-20, 200, 5}},  // all three axes
    };
    const double frames[] = {0.013, 0.021, 0.008, 0.030, 0.017, 0.025, 0.040};
    for (std::size_t k = 0; k < turns.size(); ++k) {
        Transform* t = NewTransform();
        t->SetRotation(Transform::Euler(turns[k].from));
        glm::quat q = t->rotation();
        const glm::quat end = Transform::Euler(turns[k].to);
        TweenRotation(t, end, 0.12).SetEase(Ease::InOutSine);
        To([&] { return q; }, [&](glm::quat v) { q = v; }, glm::normalize(end), 0.12).SetEase(Ease::InOutSine);
        for (const double dt : frames) {
            Frames(1, dt);
            const glm::quat want = glm::normalize(q), got = t->localRotation();
            ASSERT_EQ(std::memcmp(&want, &got, sizeof want), 0) << "turn " << k << " frame " << Frame();
        }
        EXPECT_FALSE(IsTweening(t));
    }
}

TEST_F(TweenTest, LookAtTurnsTowardsThePointAndCanKeepUpright) {
    Transform* t = NewTransform();
    t->SetPosition(glm::vec3(1, 0, 1));
    TweenLookAt(t, glm::vec3(1, 5, 6), 0.25);
    Frames(2);
    const glm::vec3 f = t->forward();
    EXPECT_NEAR(f.y, std::sqrt(0.5f), 1e-5);
    EXPECT_NEAR(f.z, std::sqrt(0.5f), 1e-5);

    TweenLookAt(t, glm::vec3(-4, 9, 1), 0.25, true);
    Frames(2);
    EXPECT_NEAR(t->forward().x, -1, 1e-5);
    EXPECT_NEAR(t->up().y, 1, 1e-5);
}

TEST_F(TweenTest, ValuesAndVectorsAreHandedToTheirSetters) {
    std::vector<float> seen;
    TweenValue(2.0f, 4.0f, 0.25, [&](float v) { seen.push_back(v); }).SetEase(Ease::Linear);
    glm::vec4 colour(1, 1, 1, 0);
    To([&] { return colour; }, [&](glm::vec4 v) { colour = v; }, glm::vec4(0, 0, 1, 1), 0.25).SetEase(Ease::Linear);
    double precise = 1e9;
    To([&] { return precise; }, [&](double v) { precise = v; }, 1e9 + 1, 0.25).SetEase(Ease::Linear);
    Frames(1);
    EXPECT_EQ(colour, glm::vec4(0.5f, 0.5f, 1, 0.5f));
    EXPECT_DOUBLE_EQ(precise, 1e9 + 0.5);
    Frames(1);
    EXPECT_EQ(seen, (std::vector<float>{3.0f, 4.0f}));
}


TEST_F(TweenTest, BoundValuesStepAsTheirGetterSetterTweensAndCompleteToTheirEnd) {
    // A tween of two plain functions of an object must hand its object the bits a getter / setter
    // tween of the same value gets, frame by frame, delay and ease included.
    struct Gauge {
        float level = 0.25f;
        glm::vec2 at{1, 2};
        int writes = 0;
    };
    Gauge g;
    float level = g.level;
    glm::vec2 at = g.at;
    auto getLevel = [](const void* o) { return static_cast<const Gauge*>(o)->level; };
    auto setLevel = [](void* o, float v) {
        static_cast<Gauge*>(o)->level = v;
        ++static_cast<Gauge*>(o)->writes;
    };
    auto getAt = [](const void* o) { return static_cast<const Gauge*>(o)->at; };
    auto setAt = [](void* o, glm::vec2 v) { static_cast<Gauge*>(o)->at = v; };
    TweenBound<float>(&g, getLevel, setLevel, 1.0f, 0.3).SetEase(Ease::InOutBack).SetDelay(0.1);
    To([&] { return level; }, [&](float v) { level = v; }, 1.0f, 0.3).SetEase(Ease::InOutBack).SetDelay(0.1);
    TweenBound<glm::vec2>(&g, getAt, setAt, glm::vec2(-3, 7), 0.2);
    To([&] { return at; }, [&](glm::vec2 v) { at = v; }, glm::vec2(-3, 7), 0.2);
    const double frames[] = {0.05, 0.07, 0.013, 0.09, 0.021, 0.11, 0.06};
    for (const double dt : frames) {
        Frames(1, dt);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(g.level), std::bit_cast<std::uint32_t>(level)) << "frame " << Frame();
        ASSERT_EQ(std::memcmp(&g.at, &at, sizeof at), 0) << "frame " << Frame();
    }
    EXPECT_EQ(g.level, 1.0f);
    EXPECT_EQ(g.at, glm::vec2(-3, 7));

    // Completed before its first step: one write, of the end value, and the tween is over.
    g.writes = 0;
    Tween t = TweenBound<float>(&g, getLevel, setLevel, 0.5f, 1.0).SetTarget(&g);
    EXPECT_EQ(KillTweens(&g, true), 1);
    EXPECT_EQ(g.level, 0.5f);
    EXPECT_EQ(g.writes, 1);
    EXPECT_FALSE(t.IsActive());

    EXPECT_FALSE(TweenBound<float>(nullptr, getLevel, setLevel, 1.0f, 1.0).IsActive());
    EXPECT_THROW(TweenBound<float>(&g, nullptr, setLevel, 1.0f, 1.0), std::invalid_argument);
}
}  // namespace
