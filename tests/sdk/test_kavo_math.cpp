#include <gtest/gtest.h>

#include "sdk/KavoMath.h"

namespace {

TEST(KavoMath, LerpIsNotClamped) {
    using kavo::KavoMath;
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(0, 10, 0.5), 5);
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(10, 20, 0), 10);
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(10, 20, 1), 20);
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(10, 20, -1), 0);
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(0, 10, 2.5), 25);
    EXPECT_DOUBLE_EQ(KavoMath::Lerp(20, 10, 0.25), 17.5);
    // Double precision throughout: a float would lose the last unit.
    EXPECT_EQ(KavoMath::Lerp(0, 1e17, 0.5) + 1, 50000000000000001.0);
}

}  // namespace
