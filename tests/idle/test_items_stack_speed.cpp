#include <algorithm>
#include <array>
#include <numeric>
#include <random>

#include <glm/geometric.hpp>

#include "idle/items/StackVisualizer.h"
#include "tests/idle/test_items_fixture.h"

using namespace items_test;
using idle::items::StackVisualizer;

namespace {

class StackSpeedTest : public ItemsTest {
protected:
    struct Carried {
        engine::GameObject* carrier;
        engine::GameObject* holder;
        StackVisualizer* stack;
    };
    // A stack on a holder at hand height, under a carrier that can move it too.
    static Carried CarriedStack() {
        engine::GameObject* carrier = engine::GameObject::Create("carrier");
        engine::GameObject* holder = engine::GameObject::Create("holder", carrier->transform());
        holder->transform()->SetLocalPosition({0, 0.6f, 0.3f});
        return {carrier, holder, holder->AddComponent<StackVisualizer>()};
    }
};

// The speed ring kept by hand: one sample per timed frame from the holder's world position, the
// mean of the last five (summed in slot order, as the stack does).
struct HandRing {
    double dt;
    float maxSpeed;
    std::array<float, 5> ring{};
    int cursor = 0;
    glm::vec3 previous{0.0f};

    float Sample(const glm::vec3& now) {
        ring[static_cast<std::size_t>(cursor)] = std::min(static_cast<float>(glm::distance(previous, now) / dt), maxSpeed);
        cursor = (cursor + 1) % 5;
        previous = now;
        return Mean();
    }
    float Mean() const { return std::accumulate(ring.begin(), ring.end(), 0.0f) / 5.0f; }
};

// The holder's speed is the mean of a ring of five per-frame samples. Long rests, short stops and
// moves in any order (the parent moving too) give exactly the speeds of the ring kept by hand.
TEST_F(StackSpeedTest, RestsAndMovesGiveTheSpeedsOfTheFiveFrameRingExactly) {
    auto [carrier, holder, stack] = CarriedStack();
    stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);

    HandRing ring{kDt, config->MaxSpeed};
    std::mt19937 rng(3);
    for (int frame = 0; frame < 400; ++frame) {
        // Runs of rest and of movement, of either the holder or its carrier.
        const int phase = (frame / 23) % 3;
        if (phase == 1) carrier->transform()->Translate({0.01f * static_cast<float>(rng() % 40), 0, 0.05f});
        if (phase == 2 && rng() % 2) holder->transform()->SetLocalPosition({0, 0.6f, 0.3f + 0.01f * static_cast<float>(rng() % 5)});
        Frames(1);
        ASSERT_EQ(stack->Speed, ring.Sample(holder->transform()->position())) << "frame " << frame;
    }
}

// Empty-handed and at rest the stack leaves the frame loop; moves of the holder or its carrier,
// and goods arriving, bring it back with exactly the speeds it would have had awake.
TEST_F(StackSpeedTest, AnIdleStackPausesAndComesBackWithTheSameSpeeds) {
    auto [carrier, holder, stack] = CarriedStack();

    HandRing ring{kDt, config->MaxSpeed};
    std::mt19937 rng(5);
    int pausedFrames = 0;
    for (int frame = 0; frame < 400; ++frame) {
        const int phase = (frame / 17) % 4;
        if (phase == 1) carrier->transform()->Translate({0.01f * static_cast<float>(rng() % 40), 0, 0.05f});
        if (phase == 3 && rng() % 3 == 0) holder->transform()->SetLocalPosition({0, 0.6f, 0.3f + 0.01f * static_cast<float>(rng() % 5)});
        if (frame == 250) stack->AddItem(Product("a", 0.2f), nullptr, false, false, false);
        if (frame == 330) stack->ClearItems(false, false);
        // A stretch of the game paused (no time): no samples, neither awake nor paused.
        const bool timeless = frame >= 120 && frame < 126;
        engine::Time::SetTimeScale(timeless ? 0.0 : 1.0);
        Frames(1);
        if (stack->UpdatePaused()) ++pausedFrames;
        const glm::vec3 now = holder->transform()->position();
        if (timeless) {
            ring.previous = now;
            continue;
        }
        ASSERT_EQ(stack->Speed, ring.Sample(now)) << "frame " << frame;
    }
    EXPECT_GT(pausedFrames, 100);
}

// Samples are worked out only when the speed is read: read now and then, after any number of
// frames of walking, resting, pausing and frames without time, it is the ring's of that frame.
TEST_F(StackSpeedTest, ASpeedReadNowAndThenIsTheRingsOfThatFrame) {
    auto [carrier, holder, stack] = CarriedStack();

    HandRing ring{kDt, config->MaxSpeed};
    std::mt19937 rng(7);
    int reads = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const int phase = (frame / 13) % 3;
        if (phase != 0) carrier->transform()->Translate({0.01f * static_cast<float>(rng() % 40), 0, 0.02f * static_cast<float>(rng() % 3)});
        const bool timeless = frame % 97 < 3;
        engine::Time::SetTimeScale(timeless ? 0.0 : 1.0);
        Frames(1);
        const glm::vec3 now = holder->transform()->position();
        float expected;
        if (timeless) {
            ring.previous = now;
            expected = ring.Mean();
        } else {
            expected = ring.Sample(now);
        }
        if (rng() % 7 != 0) continue;
        ++reads;
        ASSERT_EQ(stack->Speed, expected) << "frame " << frame;
    }
    engine::Time::SetTimeScale(1.0);
    EXPECT_GT(reads, 60);
}

}  // namespace
