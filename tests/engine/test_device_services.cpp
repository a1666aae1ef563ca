/*
 * Exercises the static services that stand between a game and its device: network reachability,
 * and ad mediation with its banner and tablet rules. Sizes follow from the resolution and DPI set
 * on Screen, converted to density-independent units of 1/160 inch. AdMediation passes calls to a
 * replaceable backend but keeps the banner events itself. As this state outlives a test, the
 * fixture resets it before and after each one.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/Screen.h"
#include "engine/platform/AdMediation.h"
#include "engine/platform/Network.h"

using namespace engine;

namespace {

class DeviceServicesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAll(); }
    void TearDown() override { ResetAll(); }
    static void ResetAll() {
        Screen::Reset();
        Network::Reset();
        AdMediation::Reset();
    }
};

TEST_F(DeviceServicesTest, ReachabilityIsInjectableAndNamed) {
    EXPECT_EQ(NetworkReachability::ReachableViaLocalAreaNetwork, Network::reachability());
    // The numeric values are checked next to the names, so reordering the enumerators fails here.
    EXPECT_EQ(2, static_cast<int>(Network::reachability()));
    Network::SetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    EXPECT_EQ(1, static_cast<int>(Network::reachability()));
    EXPECT_EQ("NotReachable", ToString(NetworkReachability::NotReachable));
    EXPECT_EQ("ReachableViaCarrierDataNetwork", ToString(NetworkReachability::ReachableViaCarrierDataNetwork));
    EXPECT_EQ("ReachableViaLocalAreaNetwork", ToString(NetworkReachability::ReachableViaLocalAreaNetwork));
    // 7 matches no enumerator, and ToString must still return a text for it.
    EXPECT_EQ("Unknown", ToString(static_cast<NetworkReachability>(7)));
    Network::Reset();
    EXPECT_EQ(NetworkReachability::ReachableViaLocalAreaNetwork, Network::reachability());
}

TEST_F(DeviceServicesTest, DesktopNeverShowsABanner) {
    std::vector<std::string> events;
    AdMediation::BannerLoaded().Add([&] { events.push_back("loaded"); });
    AdMediation::BannerLoadFailed().Add([&] { events.push_back("failed"); });
    AdMediation::BannerExpanded().Add([&] { events.push_back("expanded"); });
    AdMediation::LoadBanner();
    EXPECT_EQ((std::vector<std::string>{"failed"}), events);
    EXPECT_FALSE(AdMediation::IsBannerVisible());
    AdMediation::Reset();
    AdMediation::LoadBanner();
    // A second entry would mean the listener survived Reset, and it captures a local variable by
    // reference.
    EXPECT_EQ(1u, events.size());  // listeners went with the reset
}

TEST_F(DeviceServicesTest, AdaptiveBannerHeightGrowsWithTheWidthWithinItsBounds) {
    Screen::SetResolution(1080, 2340);
    Screen::SetDpi(480);  // 360 x 780 units
    struct Case {
        float width;
        float height;
    };
    // At 50/320 of the width, 360 gives 56.25 and so 56, and 411 gives 64. 200 is raised to the
    // floor of 50, and 728 would give about 114 but stops at 90. A width of -1 stands for the full
    // screen, 360 here.
    const Case cases[] = {{320, 50}, {360, 56}, {411, 64}, {200, 50}, {728, 90}, {-1, 56}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_FLOAT_EQ(c.height, AdMediation::GetAdaptiveBannerHeight(c.width));
    }
    // A short landscape screen caps the banner at 15 % of its height.
    Screen::SetResolution(2340, 1080);  // 780 x 360 units: at most 54
    EXPECT_FLOAT_EQ(54, AdMediation::GetAdaptiveBannerHeight(-1));
}

TEST_F(DeviceServicesTest, TabletIsAScreenAtLeast600UnitsOnItsShorterSide) {
    struct Case {
        int width, height;
        float dpi;
        bool tablet;
    };
    // Units are pixels * 160 / DPI: 1199 at 320 DPI is 599.5, which must not be rounded up to 600.
    const Case cases[] = {
        {1080, 1920, 480, false},  // 360 units across
        {1536, 2048, 264, true},   // 931 units across
        {1199, 1920, 320, false},  // 599.5 units
        {1200, 1920, 320, true},   // 600 units, the bound itself
        {1920, 1200, 320, true},   // landscape: the shorter side counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Screen::SetResolution(c.width, c.height);
        Screen::SetDpi(c.dpi);
        EXPECT_EQ(c.tablet, AdMediation::IsTablet());
    }
}

TEST_F(DeviceServicesTest, AnotherBackendAnswersForTheMediationLayer) {
    // Deriving from the desktop backend lets the fake replace just the answers it needs. It raises
    // the events through AdMediation, as listeners subscribe there and not on a backend.
    struct FakeNetwork : DesktopAdMediation {
        bool visible = false;
        void LoadBanner() override {
            visible = true;
            AdMediation::BannerLoaded().Invoke();
            AdMediation::BannerExpanded().Invoke();
        }
        bool IsBannerVisible() const override { return visible; }
        float AdaptiveBannerHeight(float widthDp) const override { return widthDp / 10; }
        bool IsTablet() const override { return true; }
    };
    int expanded = 0;
    AdMediation::BannerExpanded().Add([&] { ++expanded; });
    // The listener was added before the backend was swapped and still hears the fake, so
    // SetBackend must leave subscriptions in place.
    AdMediation::SetBackend(std::make_unique<FakeNetwork>());
    AdMediation::LoadBanner();
    EXPECT_EQ(1, expanded);
    EXPECT_TRUE(AdMediation::IsBannerVisible());
    EXPECT_TRUE(AdMediation::IsTablet());
    // The fake would return a negative height for -1, so 108 shows that AdMediation replaces it
    // with the screen width before asking the backend.
    EXPECT_FLOAT_EQ(108, AdMediation::GetAdaptiveBannerHeight(-1));  // 1080 px at 160 DPI
    // Null takes the fake out, and calls after it still get an answer.
    AdMediation::SetBackend(nullptr);
    EXPECT_FALSE(AdMediation::IsBannerVisible());
}

}  // namespace
