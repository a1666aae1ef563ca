#pragma once
// Tweens: see TweenManager. (Filled in by the tween module.)
namespace engine {

class TweenManager {
public:
    TweenManager();
    ~TweenManager();
    // Advances every running tween once; called by the engine in its tween phase.
    void Update(double scaledDelta, double unscaledDelta);
    void KillAll(bool complete = false);
};

}  // namespace engine
