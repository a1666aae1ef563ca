#pragma once
// A particle effect's playback state (the desktop renderer draws a simple burst while it plays).
// Play starts it (with the effects on child objects by default); a non-looping effect stops by
// itself after `duration` seconds of game time (real time with useUnscaledTime), then applies its
// stop action. An effect on an inactive object cannot play. With playOnAwake it starts whenever
// its object becomes active, as a spawned puff of smoke does. Stopped, it leaves the frame loop
// until it plays again.
#include <cstddef>

#include "engine/Component.h"

namespace engine {

class ParticleSystem final : public Behaviour {
public:
    enum class StopAction { None, Disable, Destroy };

    float duration = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
    bool useUnscaledTime = false;
    StopAction stopAction = StopAction::None;

    // Starts the effect unless it is already playing.
    void Play(bool withChildren = true);
    void Stop(bool withChildren = true);
    bool isPlaying() const { return playing_; }
    // Seconds into the current run.
    float time() const { return time_; }
    // How many runs were started.
    std::size_t playCount() const { return playCount_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    void PlaySelf();
    void Finish();

    bool playing_ = false;
    float time_ = 0;
    std::size_t playCount_ = 0;
};

}  // namespace engine
