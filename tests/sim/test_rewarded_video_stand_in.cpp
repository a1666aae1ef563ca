// The rewarded video of the desktop and of headless runs: a countdown panel of real seconds that
// rewards when it runs out and grants nothing when it is closed first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/ContentTemplates.h"
#include "sim/GameScene.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "sdk/RewardedVideoStandIn.h"

namespace {

using kavo::RewardedVideoStandIn;

class StandInTest : public ::testing::Test {
protected:
    StandInTest() {
        content::ResetGameRegistries();
        content::RegisterBoosterTemplates();
        ads = engine::GameObject::Create("Ads")->AddComponent<RewardedVideoStandIn>();
        ads->_panelTemplate = engine::Templates::Load("RewardedVideoPanel");
        ads->RewardedVideoRewarded.Add([this](const std::string& placement) { heard.push_back("rewarded " + placement); });
        ads->RewardedVideoClosed.Add([this](bool watched) { heard.push_back(watched ? "closed watched" : "closed early"); });
    }
    ~StandInTest() override { content::ResetGameRegistries(); }

    void StepSeconds(double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60 + 0.5); ++i) engine.Step(1.0 / 60.0);
    }
    std::string CountdownText() const { return ads->Panel()->CountdownText()->text(); }

    // Before the engine: a video still showing when the engine goes hears its end.
    std::vector<std::string> heard;
    std::vector<bool> results;
    kavo::RewardedVideoResult record = [this](bool ok) { results.push_back(ok); };
    engine::Engine engine;
    RewardedVideoStandIn* ads = nullptr;
};

TEST_F(StandInTest, TheCountdownRunsOutInRealSecondsAndRewards) {
    engine.time().timeScale = 0;  // a paused game does not hold the video up
    ASSERT_TRUE(ads->IsRewardedAvailable());
    ads->ShowRewardedVideo("booster_x", record);
    ASSERT_TRUE(ads->IsShowing());
    EXPECT_FALSE(ads->IsRewardedAvailable());
    EXPECT_EQ(CountdownText(), "Reward in 5");
    // One video at a time: a second request is answered at once, and grants nothing.
    ads->ShowRewardedVideo("booster_y", record);
    EXPECT_EQ(results, std::vector<bool>{false});

    StepSeconds(2.5);
    EXPECT_EQ(CountdownText(), "Reward in 3");
    StepSeconds(2.3);
    EXPECT_TRUE(ads->IsShowing());
    EXPECT_EQ(results, std::vector<bool>{false});
    StepSeconds(0.3);
    EXPECT_EQ(results, (std::vector<bool>{false, true}));
    EXPECT_EQ(heard, (std::vector<std::string>{"rewarded booster_x", "closed watched"}));
    EXPECT_FALSE(ads->IsShowing());
    EXPECT_TRUE(ads->IsRewardedAvailable());
}

TEST_F(StandInTest, ClosingThePanelFirstGrantsNothing) {
    ads->ShowRewardedVideo("booster_x", record);
    StepSeconds(2);
    ASSERT_TRUE(ads->Panel()->CloseButton()->Click());
    EXPECT_EQ(results, std::vector<bool>{false});
    EXPECT_EQ(heard, std::vector<std::string>{"closed early"});
    EXPECT_FALSE(ads->IsShowing());
    StepSeconds(5);
    EXPECT_EQ(results, std::vector<bool>{false}) << "the stopped countdown rewards nothing later";
    // The next video starts afresh.
    ads->ShowRewardedVideo("booster_x", record);
    EXPECT_EQ(CountdownText(), "Reward in 5");
}

}  // namespace
