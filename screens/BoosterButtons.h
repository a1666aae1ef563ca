#pragma once
// The HUD's global income boost button, which shows the running global income boost with its
// countdown, and the reward button, which stays off until the ad manager has a video ready.
#include "engine/Component.h"
#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "records/BoosterData.h"

class BoosterService;
class BoosterUpgrade;

namespace Kavo::EffectsSystem {
class IStatsHolder;
}
namespace engine {
class Button;
class Image;
class Text;
}  // namespace engine

class IncomeBoostButton : public engine::Behaviour {
public:
    engine::Ref<engine::Button> _button;  // opens the boosters popup
    engine::Ref<engine::Image> _fill;
    engine::Ref<engine::Image> _rewardedIcon;
    engine::Ref<engine::Text> _mainText, _subText;
    engine::Ref<engine::Text> _timerText;  // optional

    // Stops the countdown and starts it again for the service's running global income boost.
    void RefreshButton();
    // The service's announcements: both look again at what runs.
    void OnNewBoosterApplied(const BoosterData& data, const BoosterUpgrade& upgrade, Kavo::EffectsSystem::IStatsHolder* holder);
    void OnNewBoosterFinished(const BoosterData& data, const BoosterUpgrade& upgrade, Kavo::EffectsSystem::IStatsHolder* holder);
    bool CountingDown() const { return _boostTimerRoutine.IsRunning(); }

    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;

private:
    engine::Routine DelayedStart();
    engine::Routine BoostTimer(BoosterData data, double duration);
    void UpdateDisplay(const BoosterData& data, double total);
    void OnClicked();

    engine::DateTime _startTime;
    engine::RoutineHandle _boostTimerRoutine;
    engine::Ref<BoosterService> _service;
    engine::EventToken _appliedToken, _endedToken, _clickToken;
};

class RewardVideoButton : public engine::Behaviour {
public:
    engine::Ref<engine::Button> _button;  // the button it drives (the one on its object when unset)
    bool UseInterstitial = false;         // watch interstitials instead of rewarded videos

    // Every active reward button under the object named "Canvas" checks again.
    static void restartAll();
    void restart();
    // Switches the check on or off; off leaves the button interactable.
    void ToggleRewarded(bool on);

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    engine::Routine CheckRewarded();
    engine::Button* Target() const;
    void OnAvailabilityChanged(bool available);

    engine::RoutineHandle checkRewardedRoutine;
    engine::EventToken _availabilityToken;
    bool _subscribed = false;
};
