// The splash loader: the game scene loads behind the logo animation, activates once it has played
// (never before, and not later when remote configuration is the fallback), under the splash canvas
// that fades out and goes; a consent popup holds the animation until it is answered.
#include <gtest/gtest.h>

#include "CoreFixture.h"
#include "engine/GameObject.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "sdk/AppLoader.h"

using kavo::AppLoader;

namespace sdktest {
namespace {

class Splash : public CoreFixture {
protected:
    void Start(double splashDuration) {
        Launch();
        engine().RegisterScene("Game", [] { engine::GameObject::Create("GameMarker"); });
        engine::GameObject* canvas = engine::GameObject::Create("SplashCanvas");
        group = canvas->AddComponent<engine::CanvasGroup>();
        engine::GameObject* logoObject = engine::GameObject::Create("Logo", canvas->transform());
        auto* logo = logoObject->AddComponent<engine::Image>();
        loader = engine::GameObject::Create("AppLoader")->AddComponent<AppLoader>();
        loader->_logo = logo;
        loader->_splashCanvas = group;
        loader->_alphaCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
        loader->_scaleCurve = engine::AnimationCurve::Linear(0, 0, 1, 1);
        loader->_splashDuration = splashDuration;
        logoRef = logo;
        canvasRef = canvas;
    }
    bool GameActive() { return engine().activeScene().name() == "Game"; }

    engine::CanvasGroup* group = nullptr;
    AppLoader* loader = nullptr;
    engine::Ref<engine::Image> logoRef;
    engine::Ref<engine::GameObject> canvasRef;
};

TEST_F(Splash, TheGameSceneActivatesWhenTheLogoHasPlayedUnderTheFadingCanvas) {
    Start(2.0);
    Step(1);  // the loader's first frame
    StepSeconds(1.0);
    EXPECT_NEAR(logoRef->alpha(), 0.5f, 0.02f);
    EXPECT_NEAR(logoRef->transform()->localScale().x, 1.1f, 0.01f);
    StepSeconds(0.95);
    EXPECT_FALSE(GameActive());
    EXPECT_FALSE(log.Contains("[SPLASH] Activating scene"));
    // Within the animation's length (give or take the frame it ends in), not after a time-out.
    Step(4);
    EXPECT_TRUE(GameActive());
    EXPECT_TRUE(log.Contains("[SPLASH] Splash ended."));
    EXPECT_NE(engine().Find("GameMarker"), nullptr);
    EXPECT_NE(kavo::KavoCore::Instance(), nullptr);  // the core survived the change of scene

    // The canvas stays over the game, starts fading 0.5 s after activation and is gone 0.4 s later.
    ASSERT_TRUE(canvasRef);
    StepSeconds(0.45);
    EXPECT_EQ(group->alpha(), 1.0f);
    StepSeconds(0.25);
    EXPECT_GT(group->alpha(), 0.0f);
    EXPECT_LT(group->alpha(), 1.0f);
    StepSeconds(0.3);
    EXPECT_FALSE(canvasRef);
}

TEST_F(Splash, NoAnimationActivatesAtOnce) {
    Start(0);
    Step(2);
    EXPECT_TRUE(GameActive());
    EXPECT_TRUE(log.Contains("[SPLASH] Activating scene"));
    EXPECT_FALSE(log.Contains("[SPLASH] Splash ended."));
}

TEST_F(Splash, AFrozenTimeScaleHoldsTheAnimationAndTheGameScene) {
    Start(2.0);
    StepSeconds(1.0);
    engine::Time::SetTimeScale(0);  // what the consent popup does while it is open
    StepSeconds(30);
    EXPECT_FALSE(GameActive());
    EXPECT_NEAR(logoRef->alpha(), 0.5f, 0.02f);
    engine::Time::SetTimeScale(1);
    StepSeconds(0.9);
    EXPECT_FALSE(GameActive());
    Step(10);
    EXPECT_TRUE(GameActive());
}

}  // namespace
}  // namespace sdktest
