#pragma once
// The splash scene's loader, next to the SDK core: it loads the game scene in the background with
// its activation held, plays the logo animation on scaled time (so it stands still while the
// consent popup holds the time scale at 0), then lets the game scene activate while the splash
// canvas fades out over it and is destroyed.
//
// Remote configuration counts as ready from the start: the game scene never waits for it, and
// activates as soon as the logo animation has played.
#include <memory>
#include <string>

#include "engine/AnimationCurve.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Object.h"

namespace engine {
class AsyncOperation;
class CanvasGroup;
class Image;
}  // namespace engine

namespace kavo {

class AppLoader final : public engine::Behaviour {
public:
    static constexpr double FadeDelay = 0.5;

    // Set by the scene.
    engine::Ref<engine::Image> _logo;
    engine::Ref<engine::CanvasGroup> _splashCanvas;
    engine::AnimationCurve _alphaCurve;
    engine::AnimationCurve _scaleCurve;
    float _scaleAmount = 0.2f;
    double _splashDuration = 2;
    double _sceneTransitionDuration = 0.4;
    std::string _gameSceneName = "Game";

    void Start() override;

    bool Activated() const { return _activated; }
    const std::shared_ptr<engine::AsyncOperation>& SceneLoad() const { return _sceneLoadOp; }

private:
    engine::Routine Splash();
    void Activate();

    engine::RoutineHandle _timeoutRoutine;
    bool _remoteInitialized = false;
    bool _activated = false;
    std::shared_ptr<engine::AsyncOperation> _sceneLoadOp;
};

}  // namespace kavo
