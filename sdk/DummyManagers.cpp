/*
 * These services answer on the spot, with no network and no ad. An analytics event becomes one
 * text line that is logged as a warning, and an ad request raises its events and calls back with
 * success before it returns.
 */
#include "sdk/DummyManagers.h"

#include "engine/Log.h"

namespace kavo {

void DummyUIManager::Initialize() { engine::Log::Info("Dummy UI Manager initialized."); }

void DummyUIManager::LevelEnd() { engine::Log::Info("Dummy UI"); }

void DummyAnalyticsManager::Initialize() { engine::Log::Info("Dummy Analytics Manager Initialized."); }

// An event with id "abtest_start" and the values "x" and "b" gives "[Analytics Event]:
// abtest_start:x:b"; without a parameter map the text ends after the id.
std::string DummyAnalyticsManager::DescribeEvent(const KavoAnalyticsEvent& evnt) {
    std::string text = "[Analytics Event]: " + evnt.EventId;
    if (evnt.Parameters) {
        for (const auto& [key, value] : *evnt.Parameters) {
            text += ':';
            text += value;
        }
    }
    return text;
}

void DummyAnalyticsManager::SendEvent(const KavoAnalyticsEvent& evnt) {
    // Passed as an argument, never as the format: event texts may hold braces.
    engine::Log::Warning("{0}", DescribeEvent(evnt));
}

void DummyAdManager::Initialize() { engine::Log::Info("Dummy Ad Manager Initialization."); }

void DummyAdManager::ShowRewardedVideo(const std::string& placement, RewardedVideoResult callback) {
    RewardedVideoRewarded.Invoke(placement);
    RewardedVideoClosed.Invoke(true);
    // The callback may be empty; calling an empty std::function would throw.
    if (callback) callback(true);
}

void DummyAdManager::ShowInterstitial(const std::string& /*placement*/, InterstitialVideoResult callback) {
    InterstitialClosed.Invoke(true);
    if (callback) callback(true);
}

}  // namespace kavo
