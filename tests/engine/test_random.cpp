/*
 * Checks seeded random numbers in two ways: exact outputs where a seed must fix them, and bounds
 * or frequencies where only the distribution matters. The first four tests draw from local
 * generators, while the last three reset the shared one with Random::InitState before drawing, so
 * none depends on what ran earlier. With constant seeds, the statistical limits meet the same
 * draws on each run.
 */
#include "engine/Random.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <climits>
#include <map>
#include <numeric>
#include <string>

using namespace engine;

TEST(Random, ASeedGivesOneFixedSequenceEverywhere) {
    // Pinned outputs: saved replays and balancing runs rely on a seed meaning the same numbers on
    // every compiler and platform, so any change to the generator or its seeding shows here.
    Rng rng(42);
    // Braced initializers are evaluated left to right, so the array holds the four draws in
    // sequence.
    const std::array<std::uint32_t, 4> first = {rng.NextUInt(), rng.NextUInt(), rng.NextUInt(), rng.NextUInt()};
    Rng again(42);
    for (std::uint32_t v : first) EXPECT_EQ(again.NextUInt(), v);
    EXPECT_EQ(first, (std::array<std::uint32_t, 4>{1776835114u, 4165204688u, 17111135u, 2317295270u}));

    // The generator itself against the published xoshiro128** outputs for the state {1, 2, 3, 4}.
    Rng reference(0);
    // Replaces the seeded state, so this check covers the generator step alone. The first output
    // follows from the second word: 2 * 5 = 10, rotated left by 7 is 1280, times 9 is 11520.
    reference.SetState({{1, 2, 3, 4}});
    for (std::uint32_t expected : {11520u, 0u, 5927040u, 70819200u, 2031721883u, 1637235492u}) {
        EXPECT_EQ(reference.NextUInt(), expected);
    }

    Rng other(43);
    EXPECT_NE(other.NextUInt(), first[0]);
}

TEST(Random, IntegerRangeIsUniformAndExcludesItsMaximum) {
    Rng rng(7);
    std::array<int, 6> counts{};
    const int draws = 60000;
    for (int i = 0; i < draws; ++i) {
        const int v = rng.Range(-2, 4);
        ASSERT_GE(v, -2);
        ASSERT_LT(v, 4);
        // Shifts -2..3 to the indexes 0..5; the asserts above leave the test before a bad value
        // could index outside the array.
        ++counts[static_cast<std::size_t>(v + 2)];
    }
    // Chi-square with 5 degrees of freedom; 20.5 is the 0.1% tail.
    double chi = 0;
    // Each value is expected 10000 times, so a count of 10100 adds 100 * 100 / 10000 = 1 to the
    // sum.
    for (int c : counts) chi += (c - draws / 6.0) * (c - draws / 6.0) / (draws / 6.0);
    EXPECT_LT(chi, 20.5);

    // An empty or reversed range gives its first argument.
    EXPECT_EQ(rng.Range(5, 5), 5);
    EXPECT_EQ(rng.Range(5, 3), 5);
    EXPECT_EQ(rng.Range(9, 10), 9);
    // The widest span must neither overflow nor get stuck.
    bool sawNegative = false, sawPositive = false;
    for (int i = 0; i < 64; ++i) {
        const int v = rng.Range(INT_MIN, INT_MAX);
        ASSERT_LT(v, INT_MAX);
        sawNegative |= v < 0;
        sawPositive |= v > 0;
    }
    EXPECT_TRUE(sawNegative && sawPositive);
}

TEST(Random, FloatRangesStayWithinBothEnds) {
    Rng rng(99);
    float low = 1, high = 0;
    double sum = 0;
    for (int i = 0; i < 20000; ++i) {
        const float v = rng.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LE(v, 1.0f);
        low = std::min(low, v);
        high = std::max(high, v);
        sum += v;
        const float r = rng.Range(2.0f, 3.0f);
        ASSERT_GE(r, 2.0f);
        ASSERT_LE(r, 3.0f);
        // Unlike the integer form, the float form accepts reversed ends and still draws between
        // them.
        const float swapped = rng.Range(3.0f, -1.0f);
        ASSERT_GE(swapped, -1.0f);
        ASSERT_LE(swapped, 3.0f);
        const double d = rng.RangeD(-1e9, 1e9);
        ASSERT_GE(d, -1e9);
        ASSERT_LE(d, 1e9);
    }
    // About 20 of the 20000 draws should fall below 0.001, and as many above 0.999.
    EXPECT_LT(low, 0.001f);
    EXPECT_GT(high, 0.999f);
    EXPECT_NEAR(sum / 20000, 0.5, 0.01);
    EXPECT_EQ(rng.Range(4.0f, 4.0f), 4.0f);
}

TEST(Random, PointsOnAndInsideTheUnitShapes) {
    Rng rng(5);
    glm::vec3 mean(0);
    std::array<int, 4> quadrants{};
    for (int i = 0; i < 5000; ++i) {
        const glm::vec3 p = rng.onUnitSphere();
        ASSERT_NEAR(glm::length(p), 1.0f, 1e-5f);
        mean += p;
        const glm::vec3 q = rng.insideUnitSphere();
        ASSERT_LE(glm::length(q), 1.0f + 1e-6f);
        const glm::vec2 c = rng.insideUnitCircle();
        ASSERT_LE(glm::length(c), 1.0f + 1e-6f);
        // The sign of x gives bit 0 and that of y bit 1, so a point with both negative lands in 3.
        // Each quadrant expects 1250 points.
        ++quadrants[(c.x < 0 ? 1 : 0) + (c.y < 0 ? 2 : 0)];
    }
    mean /= 5000.0f;
    EXPECT_LT(glm::length(mean), 0.05f) << "directions lean to one side";
    for (int q : quadrants) EXPECT_GT(q, 1100);
}

TEST(Random, GlobalGeneratorRestartsFromInitState) {
    Random::InitState(1234);
    const int a = Random::Range(0, 1000000);
    const float b = Random::value();
    Random::InitState(1234);
    EXPECT_EQ(Random::Range(0, 1000000), a);
    EXPECT_EQ(Random::value(), b);
    // Equal states show that one Range and one value call together advance the generator by
    // exactly two steps.
    EXPECT_EQ(Random::Global().state(), [] {
        Rng r(1234);
        r.NextUInt();
        r.NextUInt();
        return r.state();
    }());
}

TEST(Random, ShuffleIsAUniformPermutation) {
    Random::InitState(2024);
    std::map<std::string, int> seen;
    for (int i = 0; i < 6000; ++i) {
        std::vector<char> v = {'a', 'b', 'c'};
        Shuffle(v);
        ++seen[std::string(v.begin(), v.end())];
    }
    // The loop below visits only orders that occurred, so a missing one of the 3! = 6 must be
    // caught here.
    ASSERT_EQ(seen.size(), 6u);
    for (const auto& [order, count] : seen) EXPECT_NEAR(count, 1000, 150) << order;

    std::vector<int> big(100);
    std::iota(big.begin(), big.end(), 0);
    Shuffle(big);
    // Sorting must give back 0..99, which shows that no element was lost or duplicated.
    std::vector<int> sorted = big;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 100; ++i) ASSERT_EQ(sorted[static_cast<std::size_t>(i)], i);

    std::vector<int> empty, one = {7};
    Shuffle(empty);
    Shuffle(one);
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(Random, GetRandomPicksEveryElementAndRefusesAnEmptyList) {
    Random::InitState(3);
    const std::vector<int> list = {10, 20, 30};
    std::map<int, int> counts;
    for (int i = 0; i < 3000; ++i) ++counts[GetRandom(list)];
    ASSERT_EQ(counts.size(), 3u);
    for (const auto& [value, count] : counts) EXPECT_NEAR(count, 1000, 150) << value;

    std::vector<int> mutableList = {1};
    // Assigning through the result requires a reference into the list, not a copy.
    GetRandom(mutableList) = 5;
    EXPECT_EQ(mutableList[0], 5);
    EXPECT_THROW(GetRandom(std::vector<int>{}), std::out_of_range);
}
