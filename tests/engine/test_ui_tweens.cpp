/*
 * Runs UI tweens through real engine frames and checks the values they leave on rectangles, images
 * and canvas groups. It also checks how they stop: rectangle tweens die with their transform's
 * tweens, and a fade dies with its object.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/ui/UITweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/UITweens.h"

using namespace engine;

namespace {

class UITweenTest : public ::testing::Test {
protected:
    UITweenTest() {
        Screen::Reset();
        canvas = CreateOverlayCanvas("canvas");
        panel = CreateUIObject("panel", canvas->transform());
        image = panel->gameObject()->AddComponent<Image>();
    }
    ~UITweenTest() override { Screen::Reset(); }
    // Rounds to whole frames, so that a product falling just under a whole number doesn't lose
    // one: 0.25 s is 15 frames.
    void Run(double seconds) {
        for (int i = 0, n = static_cast<int>(seconds * 60 + 0.5); i < n; ++i) engine.Step(1.0 / 60.0);
    }
    Engine engine;
    Canvas* canvas = nullptr;
    RectTransform* panel = nullptr;
    Image* image = nullptr;
};

TEST_F(UITweenTest, RectangleTweensMoveTheElementAndDieWithItsTransformsTweens) {
    panel->SetAnchoredPosition({0, -2000});
    TweenAnchorPosY(panel, 0, 0.5).SetEase(Ease::Linear);
    TweenScale(panel->transform(), 1.2f, 1.0);
    Run(0.25);
    // Half of a linear 0.5 s run from -2000 to 0 is -1000; the tolerance leaves room for summed
    // frame times.
    EXPECT_NEAR(-1000, panel->anchoredPosition().y, 1.0);
    EXPECT_FLOAT_EQ(0, panel->anchoredPosition().x);
    // Stopping the element's motion stops its rectangle tweens with its scale tweens.
    EXPECT_EQ(2, KillTweens(panel->transform()));
    const glm::vec2 stopped = panel->anchoredPosition();
    Run(0.5);
    EXPECT_EQ(stopped, panel->anchoredPosition());

    TweenAnchorPos(panel, {30, 40}, 0.2);
    TweenSizeDelta(panel, {10, 20}, 0.2);
    // Runs past the 0.2 s end, so the exact comparisons hold the tweens to landing on their
    // targets without overshoot.
    Run(0.25);
    EXPECT_EQ(glm::vec2(30, 40), panel->anchoredPosition());
    EXPECT_EQ(glm::vec2(10, 20), panel->sizeDelta());
}

TEST_F(UITweenTest, FadesAndFillsReachTheirEndAndStopWithTheirObject) {
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    TweenAlpha(group, 0, 0.4);
    TweenFillAmount(image, 0.25f, 0.4);
    TweenColor(image, Colors::Red, 0.4);
    Run(0.5);
    EXPECT_FLOAT_EQ(0, group->alpha());
    EXPECT_FLOAT_EQ(0.25f, image->fillAmount());
    EXPECT_EQ(Colors::Red, image->color());

    Tween fade = TweenAlpha(image, 0, 1.0);
    Run(0.1);
    DestroyImmediate(image->gameObject());
    Run(0.1);
    EXPECT_FALSE(fade.IsActive());
    // A null target gives an inactive tween. The cast is needed because TweenAlpha also takes a
    // CanvasGroup, and a bare nullptr would not choose between them.
    EXPECT_FALSE(TweenAlpha(static_cast<Graphic*>(nullptr), 1, 1).IsActive());
}

}  // namespace
