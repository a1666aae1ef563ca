/*
 * Checks how UI rectangles get their size and place from anchors, pivot, size delta and anchored
 * position, and how canvases, screen points and vertical lists build on that. Most tests build a
 * small tree with CreateUIObject, set its values, and compare sizes and world corners with numbers
 * worked out by hand. Setters are mostly read back at once; Frames steps the engine where a change
 * may wait for the frame loop. Screen is static state shared between tests, so the fixture resets
 * it on both sides of each one.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

// The tolerance is absolute and applies to each component separately, so the canvas tests pass a
// wider one for values in the thousands and a tighter one for scale factors.
void ExpectVec(glm::vec2 expected, glm::vec2 actual, float tol = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
}
void ExpectVec(glm::vec3 expected, glm::vec3 actual, float tol = 1e-3f) {
    EXPECT_NEAR(expected.x, actual.x, tol);
    EXPECT_NEAR(expected.y, actual.y, tol);
    EXPECT_NEAR(expected.z, actual.z, tol);
}

class UILayoutTest : public ::testing::Test {
protected:
    // The engine member is built before this body runs and destroyed after the destructor's body,
    // so both resets happen while an engine exists.
    UILayoutTest() { Screen::Reset(); }
    ~UILayoutTest() override { Screen::Reset(); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60.0);
    }
    // A 400 x 200 panel whose pivot sits at the world origin.
    RectTransform* Panel() {
        RectTransform* p = CreateUIObject("panel");
        p->SetSizeDelta({400, 200});
        return p;
    }
    Engine engine;
};

TEST_F(UILayoutTest, AnchorsPivotAndSizeDeltaPlaceTheRectangleInItsParent) {
    struct Case {
        const char* name;
        glm::vec2 anchorMin, anchorMax, pivot, sizeDelta, anchored;
        glm::vec2 size;
        glm::vec3 bottomLeft, topRight;  // world corners (the panel spans -200..200 x -100..100)
    };
    // Size is the anchor span times the parent's size plus sizeDelta: the stretched case gives 400
    // * 1 - 20 = 380 by 200 * 1 - 10 = 190. The anchored position then runs from the anchors to
    // the pivot: in the top-right case the anchor is (200, 100), the pivot lands at (190, 90), and
    // a 50 x 20 box hanging from it starts at (140, 70).
    const Case cases[] = {
        {"centred point anchors", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {50, 20}, {10, 5}, {50, 20}, {-15, -5, 0}, {35, 15, 0}},
        {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {-20, -10}, {0, 0}, {380, 190}, {-190, -95, 0}, {190, 95, 0}},
        {"top-right corner, pivot on it", {1, 1}, {1, 1}, {1, 1}, {50, 20}, {-10, -10}, {50, 20}, {140, 70, 0}, {190, 90, 0}},
        {"bottom strip stretched across", {0, 0}, {1, 0}, {0.5f, 0}, {0, 40}, {0, 157}, {400, 40}, {-200, 57, 0}, {200, 97, 0}},
        {"pivot bottom-left, anchors left half", {0, 0}, {0.5f, 1}, {0, 0}, {0, 0}, {0, 0}, {200, 200}, {-200, -100, 0}, {0, 100, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RectTransform* panel = Panel();
        RectTransform* rt = CreateUIObject("child", panel->transform());
        rt->SetAnchors(c.anchorMin, c.anchorMax);
        rt->SetPivot(c.pivot);
        rt->SetSizeDelta(c.sizeDelta);
        rt->SetAnchoredPosition(c.anchored);
        ExpectVec(c.size, rt->size());
        ExpectVec(c.anchored, rt->anchoredPosition());
        // Corners run clockwise from the bottom left: bottom left, top left, top right, bottom
        // right. Later tests rely on this order when they read corners[1] for a top edge and
        // corners[2] for a right edge.
        const auto corners = rt->GetWorldCorners();
        ExpectVec(c.bottomLeft, corners[0]);
        ExpectVec({c.bottomLeft.x, c.topRight.y, 0}, corners[1]);
        ExpectVec(c.topRight, corners[2]);
        ExpectVec({c.topRight.x, c.bottomLeft.y, 0}, corners[3]);
        // Removed at once rather than at the end of a frame, since no frame is stepped here and
        // the next case builds its own panel.
        DestroyImmediate(panel->gameObject());
    }
}

TEST_F(UILayoutTest, ChildrenKeepTheirAnchoredPlaceWhenTheParentChangesSize) {
    RectTransform* panel = Panel();
    RectTransform* bar = CreateUIObject("bar", panel->transform());
    bar->SetAnchors({0, 1}, {1, 1});  // top strip
    bar->SetPivot({0.5f, 1});
    bar->SetSizeDelta({-20, 30});
    bar->SetAnchoredPosition({0, -5});
    RectTransform* icon = CreateUIObject("icon", bar->transform());
    icon->SetAnchors({1, 0.5f}, {1, 0.5f});
    icon->SetSizeDelta({20, 20});
    icon->SetAnchoredPosition({-15, 0});

    // The bar stretches across the panel, so its width follows: 600 - 20 = 580, while its height
    // stays 30 because both anchors share one y. Its pivot hangs 5 below the new top edge, at 150
    // - 5 = 145.
    panel->SetSizeDelta({600, 300});
    ExpectVec({580, 30}, bar->size());
    ExpectVec({0, -5}, bar->anchoredPosition());
    ExpectVec({0, 145, 0}, bar->transform()->position());
    // The icon rides on the bar's right edge, which moved out by 100.
    ExpectVec({-15, 0}, icon->anchoredPosition());
    // The bar's right edge is at 580 / 2 = 290, and the icon's centre sits 15 left of it. Its y is
    // the bar's middle, 145 - 30 / 2 = 130.
    ExpectVec({290 - 15, 130, 0}, icon->transform()->position());

    // Moving the anchors keeps the anchored position: the bar now hangs from the bottom edge.
    bar->SetAnchors({0, 0}, {1, 0});
    ExpectVec({0, -5}, bar->anchoredPosition());
    // The same offset of -5 now counts from the panel's bottom edge at -150, which gives -155.
    ExpectVec({0, -155, 0}, bar->transform()->position());

    // Asking for a size under stretched anchors has to be solved for sizeDelta: the anchors span
    // 600, so a width of 100 needs 100 - 600 = -500.
    bar->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 100);
    EXPECT_FLOAT_EQ(100, bar->size().x);
    EXPECT_FLOAT_EQ(-500, bar->sizeDelta().x);
}

TEST_F(UILayoutTest, ReparentingKeepsTheWorldPlaceAndRederivesTheAnchoredPosition) {
    RectTransform* panel = Panel();
    RectTransform* target = CreateUIObject("target", panel->transform());
    target->SetAnchors({1, 1}, {1, 1});
    target->SetAnchoredPosition({-60, -40});  // world (140, 60)
    RectTransform* bubble = CreateUIObject("bubble", panel->transform());
    // Passing false keeps the local values instead of the world place, so the zero local position
    // on the next line puts the bubble exactly on the target. The later SetParent with true must
    // keep that world place and work out a new anchored position from it.
    bubble->transform()->SetParent(target->transform(), false);
    bubble->transform()->SetLocalPosition({0, 0, 0});
    bubble->transform()->SetParent(panel->transform(), true);
    ExpectVec({140, 60, 0}, bubble->transform()->position());
    // The bubble's anchors are at the panel's centre, which is the world origin, so here the
    // anchored position equals the world position.
    ExpectVec({140, 60}, bubble->anchoredPosition());
    bubble->SetAnchors({0.5f, 1}, {0.5f, 1});
    // New anchors keep the anchored value, so the bubble moves with the anchor (up by 100).
    ExpectVec({140, 160, 0}, bubble->transform()->position());
}

TEST_F(UILayoutTest, OverlayCanvasCoversTheScreenAtTheScalerFactor) {
    struct Case {
        int width, height;
        float match;
        float factor;
    };
    // Against the 1000 x 2000 reference, a 1080 x 1920 screen has a width ratio of 1.08 and a
    // height ratio of 0.96. Match picks between them, and 0.5 gives their geometric mean, about
    // 1.018, not the arithmetic 1.02.
    const Case cases[] = {
        {1080, 1920, 1.0f, 0.96f},  // the height decides
        {1080, 1920, 0.0f, 1.08f},  // the width decides
        {1080, 1920, 0.5f, std::sqrt(1.08f * 0.96f)},
        {2000, 4000, 1.0f, 2.0f},
    };
    for (const Case& c : cases) {
        // Joins width and match into one number that tells the cases apart in a failure message,
        // such as 10800.5 for the third.
        SCOPED_TRACE(c.width * 10 + c.match);
        Screen::SetResolution(c.width, c.height);
        Canvas* canvas = CreateOverlayCanvas("canvas");
        auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
        scaler->SetUiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
        scaler->SetReferenceResolution({1000, 2000});
        scaler->SetMatchWidthOrHeight(c.match);
        EXPECT_NEAR(c.factor, canvas->scaleFactor(), 1e-4f);
        ExpectVec(glm::vec3(c.factor), canvas->transform()->localScale(), 1e-4f);
        // The canvas is measured in its own units, so its size is the screen divided by the
        // factor: with 0.96, 1080 x 1920 pixels become 1125 x 2000 units.
        ExpectVec({c.width / c.factor, c.height / c.factor}, canvas->rectTransform()->size(), 1e-2f);
        // The canvas's corners are the screen's corners.
        const auto corners = canvas->rectTransform()->GetWorldCorners();
        ExpectVec({0, 0, 0}, corners[0], 1e-2f);
        ExpectVec({static_cast<float>(c.width), static_cast<float>(c.height), 0}, corners[2], 1e-2f);
        DestroyImmediate(canvas->gameObject());
    }
}

TEST_F(UILayoutTest, CanvasFollowsAScreenChangeWithItsStretchedChildren) {
    Canvas* canvas = CreateOverlayCanvas("canvas");
    RectTransform* cover = CreateUIObject("cover", canvas->transform());
    Stretch(cover);
    Frames(1);
    ExpectVec({1080, 1920}, cover->size());
    Screen::SetResolution(720, 1280);
    Frames(1);
    ExpectVec({720, 1280}, cover->size());
    ExpectVec({360, 640, 0}, cover->transform()->position());
}

// A world-space canvas stays out of the frame loop; made an overlay, it follows the screen again.
// Nor does it listen to the screen (bubbles come and go on every floor all the time).
TEST_F(UILayoutTest, OnlyAnOverlayCanvasRunsEveryFrame) {
    // Counted before the canvas exists, so that the checks below measure what this canvas adds,
    // whatever else may be listening.
    const std::size_t listeners = Screen::Changed().Count();
    Canvas* canvas = CreateOverlayCanvas("canvas");
    RectTransform* cover = CreateUIObject("cover", canvas->transform());
    Stretch(cover);
    EXPECT_EQ(listeners + 1, Screen::Changed().Count());
    canvas->SetRenderMode(RenderMode::WorldSpace);
    EXPECT_EQ(listeners, Screen::Changed().Count());
    Frames(1);
    EXPECT_TRUE(canvas->UpdatePaused());
    canvas->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    EXPECT_FALSE(canvas->UpdatePaused());
    Screen::SetResolution(720, 1280);
    Frames(1);
    ExpectVec({720, 1280}, cover->size());
    // Disabling and enabling a world-space canvas must not subscribe it to the screen or resume
    // its updates; enabling has to look at the render mode.
    canvas->SetRenderMode(RenderMode::WorldSpace);
    canvas->gameObject()->SetActive(false);
    canvas->gameObject()->SetActive(true);
    EXPECT_TRUE(canvas->UpdatePaused());
    EXPECT_EQ(listeners, Screen::Changed().Count());
    canvas->gameObject()->SetActive(false);
    canvas->SetRenderMode(RenderMode::ScreenSpaceOverlay);
    EXPECT_EQ(listeners, Screen::Changed().Count()) << "an inactive canvas listens from its next enable on";
    canvas->gameObject()->SetActive(true);
    EXPECT_EQ(listeners + 1, Screen::Changed().Count());
}

TEST_F(UILayoutTest, ScreenPointsConvertIntoAScaledRectangle) {
    Screen::SetResolution(1000, 2000);
    Canvas* canvas = CreateOverlayCanvas("canvas");
    canvas->SetScaleFactor(0.5f);  // the canvas is 2000 x 4000 units
    RectTransform* rt = CreateUIObject("box", canvas->transform());
    // The box's centre is at (1000 + 100, 2000) units, which is pixel (550, 1000) at scale 0.5,
    // and its 200 x 100 units cover 100 x 50 pixels. Pixel (600, 1025) is therefore (50, 25)
    // pixels from the centre, or (100, 50) units: the top-right corner, which still counts as
    // inside.
    Place(rt, {0.5f, 0.5f}, {0.5f, 0.5f}, {200, 100}, {100, 0});

    glm::vec2 local;
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {550, 1000}, local));
    ExpectVec({0, 0}, local);
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*rt, {600, 1025}, local));
    ExpectVec({100, 50}, local);
    EXPECT_TRUE(RectangleContainsScreenPoint(*rt, {600, 1025}));  // on the corner
    EXPECT_FALSE(RectangleContainsScreenPoint(*rt, {601, 1000}));

    // Into the canvas itself: the canvas's own units, centred.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*canvas->rectTransform(), {0, 0}, local));
    ExpectVec({-1000, -2000}, local);

    // A rectangle shrunk to nothing contains no point, not even its own centre.
    rt->transform()->SetLocalScale(glm::vec3(0.0f));
    EXPECT_FALSE(RectangleContainsScreenPoint(*rt, {550, 1000}));
}

TEST_F(UILayoutTest, VerticalListStacksActiveChildrenFromTheTop) {
    RectTransform* list = Panel();  // 400 wide, top edge at y = 100
    auto* group = list->gameObject()->AddComponent<VerticalLayoutGroup>();
    // The padding values are left, right, top and bottom, as the checks below show: rows start 20
    // below the top edge, and the 5 closes the content height.
    group->padding = {10, 10, 20, 5};
    group->spacing = 8;
    const float heights[] = {100, 50, 80};
    RectTransform* rows[3];
    for (int i = 0; i < 3; ++i) {
        rows[i] = CreateUIObject("row", list->transform());
        rows[i]->SetSizeDelta({120, heights[i]});
    }
    RectTransform* hidden = CreateUIObject("hidden", list->transform());
    hidden->gameObject()->SetActive(false);
    // Puts the inactive child between the first two rows, where counting it would push the later
    // rows down by at least the spacing.
    hidden->transform()->SetSiblingIndex(1);

    group->Rebuild();
    // Top edges: 20 below the top, then each row's height plus the spacing.
    const float tops[] = {100 - 20, 100 - 128, 100 - 186};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto corners = rows[i]->GetWorldCorners();
        EXPECT_NEAR(tops[i], corners[1].y, 1e-3f);
        EXPECT_NEAR(-190, corners[1].x, 1e-3f);  // left padding
        EXPECT_NEAR(heights[i], rows[i]->size().y, 1e-3f);
    }
    // The sum is 271, more than the list's height of 200; without fitHeightToContent the rows
    // simply run past the bottom edge.
    EXPECT_FLOAT_EQ(20 + 100 + 8 + 50 + 8 + 80 + 5, group->contentHeight());

    group->childAlignment = VerticalLayoutGroup::Alignment::Right;
    group->Rebuild();
    EXPECT_NEAR(190, rows[0]->GetWorldCorners()[2].x, 1e-3f);

    group->controlChildWidth = true;
    group->fitHeightToContent = true;
    // With the width controlled, rows lose their own 120 and take 400 - 10 - 10 = 380. The list's
    // height becomes the content height of 271, which is why the next check is relative to the
    // list's new top edge.
    group->Rebuild();
    EXPECT_FLOAT_EQ(380, rows[2]->size().x);
    EXPECT_FLOAT_EQ(group->contentHeight(), list->size().y);
    // The container grew about its pivot; the first row still sits 20 below its top edge.
    EXPECT_NEAR(list->GetWorldCorners()[1].y - 20, rows[0]->GetWorldCorners()[1].y, 1e-3f);

    // A row added later is placed by the next frame's layout.
    RectTransform* late = CreateUIObject("late", list->transform());
    late->SetSizeDelta({50, 10});
    Frames(1);
    EXPECT_NEAR(rows[2]->GetWorldCorners()[0].y - 8, late->GetWorldCorners()[1].y, 1e-3f);
}

}  // namespace
