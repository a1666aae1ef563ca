/*
 * Runs the splash from scene load to hand-over. Start begins the load with activation held and
 * starts Splash, which animates the logo frame by frame and then calls Activate. Activate starts
 * the canvas fade and releases the load held in _sceneLoadOp.
 */
#include "sdk/AppLoader.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/Tween.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UITweens.h"

namespace kavo {

void AppLoader::Start() {
    _remoteInitialized = true;
    _sceneLoadOp = engine::Engine::Current().LoadSceneAsync(_gameSceneName);
    _sceneLoadOp->allowSceneActivation = false;
    _timeoutRoutine = StartCoroutine(Splash());
}

engine::Routine AppLoader::Splash() {
    engine::Image* logo = _logo.Get();
    engine::Color color = logo ? logo->color() : engine::Color{};
    if (logo) logo->SetAlpha(0);
    engine::Log::Info("[SPLASH] Starting splash animation.");
    // A duration of 0 skips the animation and the division by it; the scene is then activated
    // straight away.
    if (_splashDuration > 0) {
        for (double elapsed = 0; elapsed < _splashDuration; elapsed += engine::Time::deltaTime()) {
            const float t = static_cast<float>(elapsed / _splashDuration);
            // Looked up again each frame, as the image may be destroyed while the coroutine waits.
            if ((logo = _logo.Get())) {
                color.a = _alphaCurve.Evaluate(t);
                logo->SetColor(color);
                // With _scaleAmount 0.2, a curve value of 0.5 gives a scale of 1.1.
                const float s = 1 + _scaleCurve.Evaluate(t) * _scaleAmount;
                logo->transform()->SetLocalScale({s, s, s});
            }
            co_await engine::NextFrame();
        }
        engine::Log::Info("[SPLASH] Splash ended.");
    }
    if (_remoteInitialized) {
        engine::Log::Info("[SPLASH] Remote initialized while splash is running.");
        Activate();
    }
}

void AppLoader::Activate() {
    if (_activated) return;
    _activated = true;
    engine::Log::Info("[SPLASH] Activating scene");
    if (engine::CanvasGroup* group = _splashCanvas.Get()) {
        engine::GameObject* canvasObject = group->gameObject();
        // The canvas must outlive its own scene to fade over the next one: 0.5 s of delay plus 0.4
        // s of fade by default.
        engine::DontDestroyOnLoad(canvasObject);
        engine::Ref<engine::GameObject> doomed(canvasObject);
        engine::TweenAlpha(group, 0, _sceneTransitionDuration)
            .SetDelay(FadeDelay)
            .SetEase(engine::Ease::InOutQuart)
            .SetLink(canvasObject)
            .OnComplete([doomed] {
                if (engine::GameObject* go = doomed.Get()) engine::Destroy(go);
            });
    }
    if (_sceneLoadOp) _sceneLoadOp->allowSceneActivation = true;
}

}  // namespace kavo
