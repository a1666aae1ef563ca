#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/Shapes.h"

using namespace engine;
using physics::ShapeKind;
using physics::WorldShape;

namespace {

// A box shape as colliders make them: unit axes (at right angles unless sheared) and the world
// box around it.
WorldShape Box(const glm::vec3& center, const glm::mat3& frame, const glm::vec3& half) {
    WorldShape s;
    s.kind = ShapeKind::Box;
    s.center = center;
    glm::vec3 ext(0.0f);
    for (int k = 0; k < 3; ++k) {
        s.axes[k] = glm::normalize(frame[k]);
        s.half[k] = half[k];
        ext += glm::abs(s.axes[k]) * half[k];
    }
    s.aabb = Bounds(center, ext * 2.0f);
    return s;
}

// Random frames of the kinds the world has: aligned with the world, turned about the vertical
// (walking actors), turned any way, and sheared (a turned child under a parent scaled unevenly).
glm::mat3 Frame(std::mt19937& rng, int kind) {
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    switch (kind) {
        case 0: return glm::mat3(1.0f);
        case 1: return glm::mat3_cast(glm::angleAxis(u(rng) * 3.2f, glm::vec3(0, 1, 0)));
        case 2: return glm::mat3_cast(glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng))));
        default: {
            glm::mat3 shear(1.0f);
            shear[1][0] = u(rng) * 0.5f;
            return glm::mat3_cast(glm::normalize(glm::quat(u(rng), u(rng), u(rng), u(rng)))) * shear;
        }
    }
}

}  // namespace

// The quick answer for two boxes may only ever say "overlapping" where the separating-axis test
// says so too, at every scale of the world (rounding grows with the distance from the origin),
// for pairs that overlap deeply, barely, or not at all. It must also answer for most boxes that
// overlap well, or it saves nothing.
TEST(BoxOverlapTest, SureOverlapOnlyWhereTheSeparatingAxisTestAgrees) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    auto pick = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    for (const float scale : {1.0f, 300.0f, 1e4f, 1e6f}) {
        int sure = 0, deep = 0;
        for (int trial = 0; trial < 4000; ++trial) {
            const float size = std::max(1.0f, scale * 1e-3f) * (trial % 5 == 0 ? 0.05f : 1.0f);
            const glm::mat3 fa = Frame(rng, trial % 4);
            const glm::vec3 ha(pick(0.1f, 1.0f) * size, pick(0.1f, 1.0f) * size, pick(0.1f, 1.0f) * size);
            const WorldShape a = Box(glm::vec3(u(rng), u(rng), u(rng)) * scale, fa, ha);
            // The other box around a point near the first one's faces (inside or out), often
            // only a little way in.
            glm::vec3 at = a.center;
            const float reach = trial % 3 == 0 ? 1.3f : 1.02f;
            for (int k = 0; k < 3; ++k) at += a.axes[k] * (a.half[k] * pick(-reach, reach));
            const glm::vec3 hb(pick(0.1f, 1.0f) * size, pick(0.1f, 1.0f) * size, pick(0.1f, 1.0f) * size);
            const glm::mat3 fb = Frame(rng, (trial / 4) % 4);
            const float push = trial % 2 == 0 ? 0.0f : pick(0.0f, 1.0f);
            const WorldShape b = Box(at + glm::normalize(glm::vec3(u(rng), u(rng), u(rng)) + 1e-3f) * (hb.x * push), fb, hb);

            const bool exact = physics::BoxesOverlapBySeparatingAxes(a, b);
            const bool quick = physics::BoxesSurelyOverlap(a, b);
            ASSERT_TRUE(!quick || exact) << "scale " << scale << " trial " << trial;
            EXPECT_EQ(physics::Overlap(a, b), exact) << "scale " << scale << " trial " << trial;
            // Well inside: the second box's center inside the first by a tenth of its sizes and
            // by a ten-thousandth of the distance from the origin.
            const glm::vec3 d = b.center - a.center;
            const float margin = 1e-4f * scale;
            bool within = trial % 4 != 3 && (trial / 4) % 4 != 3;  // not sheared
            for (int k = 0; k < 3; ++k) within = within && std::abs(glm::dot(d, a.axes[k])) < std::min(a.half[k] * 0.9f, a.half[k] - margin);
            within = within && std::min({hb.x, hb.y, hb.z}) > margin;
            if (within && exact) {
                ++deep;
                sure += quick;
            }
        }
        EXPECT_GT(deep, 100) << "scale " << scale;
        EXPECT_EQ(sure, deep) << "scale " << scale;

        // Two boxes turned alike whose faces meet in a slab about as thin as the rounding at
        // this distance from the origin (or just apart): where a sure answer needs its margin.
        for (int trial = 0; trial < 2000; ++trial) {
            const float size = std::max(1.0f, scale * 1e-3f);
            const glm::mat3 frame = Frame(rng, 1 + trial % 2);
            const glm::vec3 ha = glm::vec3(pick(0.2f, 1.0f), pick(0.2f, 1.0f), pick(0.2f, 1.0f)) * size;
            const glm::vec3 hb = glm::vec3(pick(0.2f, 1.0f), pick(0.2f, 1.0f), pick(0.2f, 1.0f)) * size;
            const WorldShape a = Box(glm::vec3(u(rng), u(rng), u(rng)) * scale, frame, ha);
            const int k = trial % 3;
            const float apart = ha[k] + hb[k] - pick(-3.0f, 10.0f) * 6e-8f * scale;
            const glm::vec3 side = a.axes[(k + 1) % 3] * (ha[(k + 1) % 3] * pick(-0.5f, 0.5f));
            const WorldShape b = Box(a.center + a.axes[k] * apart + side, frame, hb);
            const bool exact = physics::BoxesOverlapBySeparatingAxes(a, b);
            ASSERT_TRUE(!physics::BoxesSurelyOverlap(a, b) || exact) << "scale " << scale << " slab " << trial;
        }
    }
}

TEST(BoxOverlapTest, NoSureAnswerForShapesThatAreNotNumbersOrFlat) {
    const glm::mat3 frame(1.0f);
    const WorldShape a = Box({0, 0, 0}, frame, glm::vec3(1));
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    for (const WorldShape& b : {Box({nan, 0, 0}, frame, glm::vec3(1)), Box({0, 0, 0}, frame, {inf, 1, 1}),
                                Box({0, 0, 0}, frame, {0, 1, 1}), Box({0, 0, 0}, glm::mat3(glm::vec3(nan), glm::vec3(0, 1, 0), glm::vec3(0, 0, 1)), glm::vec3(1))})
        EXPECT_FALSE(physics::BoxesSurelyOverlap(a, b));
    EXPECT_TRUE(physics::BoxesSurelyOverlap(a, Box({0.5f, 0, 0}, frame, glm::vec3(1))));
}
