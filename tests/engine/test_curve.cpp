/*
 * Samples AnimationCurve against values worked out by hand, then sends a curve through JSON and
 * back. Curves come from key lists, factory shapes or parsed text, and Evaluate reads them at
 * chosen times. Keys end up sorted by time whatever order they arrive in, so the tests index them
 * in that order. Malformed JSON must fail with a message giving the file, the path and the
 * problem.
 */
#include "engine/AnimationCurve.h"
#include "engine/AnimationCurveJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace engine;

TEST(AnimationCurve, HermiteSegmentsScaleTangentsByTheirLength) {
    // The keys of y = t^3 at t = 0, 1, 3 with its slopes: a cubic Hermite reproduces the cubic
    // exactly, but only when each tangent is multiplied by its segment's length (1 and 2 here).
    const AnimationCurve cubic({{3, 27, 27, 27}, {0, 0, 0, 0}, {1, 1, 3, 3}});  // given out of order
    ASSERT_EQ(cubic.length(), 3);
    EXPECT_EQ(cubic.keys()[0].time, 0);
    EXPECT_EQ(cubic.keys()[2].time, 3);
    for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f, 1.5f, 2.0f, 2.5f, 2.99f, 3.0f}) {
        EXPECT_NEAR(cubic.Evaluate(t), t * t * t, 1e-4f) << t;
    }
    // Outside the keys the end values hold.
    EXPECT_EQ(cubic.Evaluate(-5), 0);
    EXPECT_EQ(cubic.Evaluate(10), 27);

    // The left key's out-tangent and the right key's in-tangent drive a segment, not the others.
    const AnimationCurve mixed({{0, 0, 100, 1}, {2, 2, 1, -100}});
    // Slope 1 leaving (0, 0) and slope 1 arriving at (2, 2) make the segment the line y = t. The
    // 100 and -100 sit on the outer sides, so either one leaking in would push the samples far off
    // it.
    EXPECT_NEAR(mixed.Evaluate(0.5f), 0.5f, 1e-5f);
    EXPECT_NEAR(mixed.Evaluate(1.3f), 1.3f, 1e-5f);
}

TEST(AnimationCurve, FactoryShapes) {
    const AnimationCurve linear = AnimationCurve::Linear(1, 10, 3, 20);
    EXPECT_FLOAT_EQ(linear.Evaluate(2), 15);
    EXPECT_FLOAT_EQ(linear.Evaluate(1.5f), 12.5f);
    EXPECT_FLOAT_EQ(linear.Evaluate(0), 10);
    EXPECT_FLOAT_EQ(linear.Evaluate(4), 20);

    const AnimationCurve ease = AnimationCurve::EaseInOut(0, 0, 1, 1);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.5f), 0.5f);
    EXPECT_FLOAT_EQ(ease.Evaluate(0.25f), 0.15625f);  // smoothstep 3s^2 - 2s^3
    EXPECT_LT(ease.Evaluate(0.01f), 0.001f) << "starts flat";

    const AnimationCurve constant = AnimationCurve::Constant(0, 1, 0.7f);
    for (float t : {-1.0f, 0.0f, 0.3f, 1.0f, 2.0f}) EXPECT_FLOAT_EQ(constant.Evaluate(t), 0.7f);

    EXPECT_EQ(AnimationCurve().Evaluate(0.5f), 0);
    EXPECT_EQ(AnimationCurve({{0.5f, 3}}).Evaluate(0), 3);
    EXPECT_EQ(AnimationCurve({{0.5f, 3}}).Evaluate(9), 3);
    // Two keys share time 2, a segment of length zero: exactly at 2 the first value answers, and
    // just after it the last one does.
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(2, 5, 2, 9).Evaluate(2), 5);
    EXPECT_FLOAT_EQ(AnimationCurve::Linear(2, 5, 2, 9).Evaluate(2.1f), 9);
    // NaN compares false with any key time, so its result has to be pinned down: the first key's
    // value.
    EXPECT_EQ(linear.Evaluate(std::nanf("")), 10);
}

TEST(AnimationCurve, InfiniteTangentStepsAndKeysInsertInOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    // One infinite side is enough to hold the left key's value: the second segment leaves with
    // infinity but arrives with 0, and still reads 5 at 1.5.
    AnimationCurve steps({{0, 1, 0, inf}, {1, 5, inf, inf}, {2, 9, 0, 0}});
    EXPECT_EQ(steps.Evaluate(0.99f), 1);
    EXPECT_EQ(steps.Evaluate(1.0f), 5);
    EXPECT_EQ(steps.Evaluate(1.5f), 5);

    // AddKey returns the index where the key landed: 0.5 goes between 0 and 1, giving 1, and 7
    // goes after the five keys present by then, giving 5.
    EXPECT_EQ(steps.AddKey(0.5f, 3), 1);
    EXPECT_EQ(steps.AddKey(-1, 0), 0);
    EXPECT_EQ(steps.AddKey(7, 0), 5);
    ASSERT_EQ(steps.length(), 6);
    for (int i = 1; i < steps.length(); ++i) EXPECT_LE(steps.keys()[i - 1].time, steps.keys()[i].time);
}

TEST(AnimationCurve, ReadsAndWritesDesignerJson) {
    const Json json = Json::parse(R"([
        {"time": 1, "value": 1, "inTangent": 3, "outTangent": 3},
        {"time": 0, "value": 0},
        {"time": 2, "value": 4, "inTangent": "Infinity"}
    ])");
    const AnimationCurve curve = FromJson(json);
    ASSERT_EQ(curve.length(), 3);
    EXPECT_EQ(curve.keys()[0].time, 0);
    EXPECT_EQ(curve.keys()[1].outTangent, 3);
    EXPECT_TRUE(std::isinf(curve.keys()[2].inTangent));
    EXPECT_EQ(curve.Evaluate(1.5f), 1);

    // JSON has no number for infinity, so the stepped key must survive as text. The samples at 1.2
    // and 1.9 fall in that step, and the comparison is exact.
    const AnimationCurve again = FromJson(ToJson(curve));
    for (float t : {-1.0f, 0.3f, 0.8f, 1.2f, 1.9f, 3.0f}) EXPECT_EQ(again.Evaluate(t), curve.Evaluate(t)) << t;

    const struct {
        const char* text;
        const char* what;
    } bad[] = {
        {R"({"time": 0})", "Stacking.json: /MoveCurve: expected an array, found an object"},
        {R"([{"time": 0, "value": 1}, {"time": 1}])", "Stacking.json: /MoveCurve/1: missing member \"value\""},
        {R"([{"time": "0", "value": 1}])", "Stacking.json: /MoveCurve/0/time: expected a number, found a string \"0\""},
        {R"([{"time": 0, "value": 1, "intangent": 2}])", "Stacking.json: /MoveCurve/0/intangent: unknown member \"intangent\""},
        {R"([{"time": 0, "value": 1, "outTangent": "inf"}])",
         "Stacking.json: /MoveCurve/0/outTangent: expected a number, \"Infinity\" or \"-Infinity\", found a string \"inf\""},
        {R"([3])", "Stacking.json: /MoveCurve/0: expected an object, found an integer 3"},
    };
    for (const auto& b : bad) {
        const Json doc = {{"MoveCurve", Json::parse(b.text)}};
        try {
            ReadAnimationCurve(JsonReader(doc, "Stacking.json").Child("MoveCurve"));
            ADD_FAILURE() << "accepted " << b.text;
        } catch (const JsonError& e) {
            EXPECT_STREQ(e.what(), b.what);
        }
    }
}
