// The road of one sale on a test floor, stepped frame by frame: arrivals, queueing, greeting,
// production, delivery, payment and the desk's reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "tests/support/FloorScene.h"

using testsupport::FloorScene;
using testsupport::FloorSceneOptions;
using DeskState = idle::GridObjectCustomerService::GridObjectCustomerState;

namespace {

TEST(FloorService, FirstCustomerArrivesBetweenTwoAndThreeSecondsThenOnePerInterval) {
    for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        FloorSceneOptions o;
        o.seed = seed;
        o.customerInterval = 1.5;
        FloorScene scene(o);
        std::vector<double> arrivals;
        std::size_t seen = 0;
        while (scene.Now() < 7.0) {
            scene.Step();
            const std::size_t now = scene.Customers().size();
            if (now > seen) arrivals.push_back(scene.Now());
            seen = std::max(seen, now);
        }
        ASSERT_GE(arrivals.size(), 3u) << "seed " << seed;
        EXPECT_GE(arrivals[0], 2.0 - 1e-9) << "seed " << seed;
        EXPECT_LE(arrivals[0], 3.0 + testsupport::kFrame) << "seed " << seed;
        EXPECT_NEAR(arrivals[1] - arrivals[0], 1.5, testsupport::kFrame + 1e-9) << "seed " << seed;
        EXPECT_NEAR(arrivals[2] - arrivals[1], 1.5, testsupport::kFrame + 1e-9) << "seed " << seed;
    }
}

}  // namespace
