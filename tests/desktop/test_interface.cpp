// The interface model drawn over the world: what the model says is where it is drawn, in sort
// order, with the looks of images, buttons, groups and texts; and a window resize lays it out anew.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "desktop/Font.h"
#include "desktop/InputMapper.h"
#include "engine/GameObject.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/UISystem.h"

namespace {

using desktoptest::Distance;
using desktoptest::Picture;

// Builds small canvases in code, draws them offscreen and compares pixels of the picture with the
// rectangles and colours of the model. Each test sets up its elements, steps the engine once,
// renders through the shared fixture and samples points derived from the layout. The tests cover
// placement and sort order, button states, text measured against its drawn ink, and a new layout
// after a resize. Screen and picture both count y from the bottom, so model positions serve as
// pixel positions unchanged.
constexpr glm::ivec2 kSize{200, 300};

// Gives each test its own engine and attaches it to the renderer that the whole suite shares. The
// engine is a member, so it exists by the time the constructor body attaches it.
class InterfaceRenderTest : public desktoptest::RenderTest {
protected:
    InterfaceRenderTest() { renderer().Attach(engine); }

    // Places an image by its centre, in pixels from the parent's bottom left corner: the anchor is
    // that corner and the pivot is the middle. With centre (60, 200) and size (80, 60) it covers x
    // 20 to 100 and y 170 to 230. Without a parent it hangs directly under the canvas.
    engine::Image* AddImage(engine::Canvas* canvas, glm::vec2 center, glm::vec2 size, const engine::Color& color,
                            engine::GameObject* parent = nullptr) {
        auto* rt = engine::CreateUIObject("Image", parent ? parent->transform() : canvas->transform());
        engine::Place(rt, {0, 0}, {0.5f, 0.5f}, size, center);
        auto* image = rt->gameObject()->AddComponent<engine::Image>();
        image->SetColor(color);
        return image;
    }
    // The centre of a graphic on screen, from the model's own rectangle.
    static glm::vec2 Center(const engine::Graphic* g) {
        // Corners 0 and 2 lie diagonally opposite, so their mean is the centre, whatever the
        // pivot.
        const auto c = g->rectTransform()->GetWorldCorners();
        return glm::vec2(c[0] + c[2]) * 0.5f;
    }

    engine::Engine engine;
};

TEST_F(InterfaceRenderTest, ElementsAreDrawnWhereTheModelPlacesThemInSortOrder) {
    // The screen gets its size before the canvases are made. Render is later asked for the same
    // size and so leaves the resolution alone.
    engine::Screen::SetResolution(kSize.x, kSize.y);
    engine::Canvas* low = engine::CreateOverlayCanvas("Low", 0);
    engine::Canvas* high = engine::CreateOverlayCanvas("High", 5);
    engine::Image* red = AddImage(low, {60, 200}, {80, 60}, {0.9f, 0.1f, 0.1f, 1});
    // A later canvas of higher order covers the right half of the red panel.
    AddImage(high, {110, 200}, {60, 60}, {0.1f, 0.2f, 0.9f, 1});
    // A faded group shows nothing.
    auto* faded = engine::CreateUIObject("Faded", low->transform());
    // The alpha sits on the parent while the image itself stays opaque green, so the image can
    // vanish only through its group.
    faded->gameObject()->AddComponent<engine::CanvasGroup>()->SetAlpha(0);
    engine::Image* hidden = AddImage(low, {40, 60}, {40, 40}, {0, 1, 0, 1}, faded->gameObject());
    // Half a bar, filled from the left.
    engine::Image* bar = AddImage(low, {100, 120}, {100, 20}, {1, 0.8f, 0, 1});
    // The bar spans x 50 to 150, so half of it ends at x 100. The samples below, 25 pixels to
    // either side of the centre, fall at 75 in the filled part and at 125 in the empty part.
    bar->SetType(engine::Image::Type::Filled);
    bar->SetFillAmount(0.5f);
    engine.Step(1.0 / 60);

    const Picture p = Render(engine, kSize);
    // The red panel spans x 20 to 100 and the blue one x 80 to 140. The first sample, at x 35,
    // meets red alone; the next, at x 90, lies in both, and the higher canvas has to win.
    EXPECT_LT(Distance(p.At(Center(red) - glm::vec2(25, 0)), {0.9f, 0.1f, 0.1f}), 0.05f);
    EXPECT_LT(Distance(p.At(Center(red) + glm::vec2(30, 0)), {0.1f, 0.2f, 0.9f}), 0.05f);
    // The hidden image's own green has no blue in it, so a strong blue can only come from what
    // lies behind.
    EXPECT_GT(p.At(Center(hidden)).b, 0.8f) << "a group at alpha 0 shows the sky";
    EXPECT_LT(Distance(p.At(Center(bar) - glm::vec2(25, 0)), {1, 0.8f, 0}), 0.05f);
    EXPECT_GT(Distance(p.At(Center(bar) + glm::vec2(25, 0)), {1, 0.8f, 0}), 0.3f);
    // Red, blue and the bar count; the image in the faded group must be skipped and not merely
    // drawn invisibly.
    EXPECT_EQ(renderer().ui().drawnGraphics(), 3u);
}

TEST_F(InterfaceRenderTest, ButtonsLookPressedAndDisabled) {
    engine::Screen::SetResolution(kSize.x, kSize.y);
    engine::Canvas* canvas = engine::CreateOverlayCanvas("Buttons");
    const engine::Color green{0.2f, 0.8f, 0.3f, 1};
    engine::Image* normal = AddImage(canvas, {40, 150}, {50, 40}, green);
    engine::Image* pressed = AddImage(canvas, {100, 150}, {50, 40}, green);
    engine::Image* disabled = AddImage(canvas, {160, 150}, {50, 40}, green);
    for (auto* image : {normal, pressed, disabled}) image->gameObject()->AddComponent<engine::Button>();
    disabled->GetComponent<engine::Button>()->SetInteractable(false);
    engine.Step(1.0 / 60);
    // The pointer goes down and is not released, so the button is still held when the picture is
    // taken.
    engine::UISystem::Of(engine).PointerDown(0, Center(pressed));
    ASSERT_TRUE(pressed->GetComponent<engine::Button>()->isPressed());

    const Picture p = Render(engine, kSize);
    const glm::vec3 n = p.At(Center(normal)), d = p.At(Center(pressed)), x = p.At(Center(disabled));
    EXPECT_LT(Distance(n, glm::vec3(green)), 0.05f);
    // The normal green channel is about 0.8, so the pressed one must stay below about 0.7.
    EXPECT_LT(d.g, n.g - 0.1f) << "pressed is darker";
    // Grey means that the channels lie close together. Red and green are 0.6 apart in the normal
    // colour, so the disabled button must bring them within about 0.3.
    EXPECT_LT(std::abs(x.r - x.g), std::abs(n.r - n.g) * 0.5f) << "disabled is greyed";
}

TEST_F(InterfaceRenderTest, TextIsDrawnWithinTheSizeTheMeasurerGivesIt) {
    engine::Screen::SetResolution(kSize.x, kSize.y);
    engine::Canvas* canvas = engine::CreateOverlayCanvas("Texts");
    auto* rt = engine::CreateUIObject("Label", canvas->transform());
    // Anchor and pivot are both the bottom left corner here, so the label covers x 10 to 190 and y
    // 200 to 240, the rows scanned below.
    engine::Place(rt, {0, 0}, {0, 0}, {180, 40}, {10, 200});
    auto* text = rt->gameObject()->AddComponent<engine::Text>();
    text->SetText("Money 12,345");
    text->SetFontSize(24);
    text->SetColor({0, 0, 0, 1});
    text->SetAlignment(engine::TextAlignment::Left);
    engine.Step(1.0 / 60);

    // The engine measures with the font the renderer draws with.
    const desktop::FontTextMeasurer own(renderer().font());
    // The width comes from the text element itself, which shows which measurer the engine really
    // uses: it must agree with the renderer's font and differ from the fixed-advance one.
    const float width = text->preferredWidth();
    EXPECT_FLOAT_EQ(width, own.Measure("Money 12,345", 24, 0).x);
    EXPECT_NE(width, engine::FixedAdvanceTextMeasurer().Measure("Money 12,345", 24, 0).x);

    const Picture p = Render(engine, kSize);
    int inkInside = 0, inkBeyond = 0;
    for (int y = 200; y < 240; ++y)
        for (int x = 0; x < kSize.x; ++x) {
            if (p.At(x, y).r > 0.4f) continue;  // dark: ink
            // One pixel of slack on either side allows for soft glyph edges. A width of 130.6
            // would accept columns 9 to 141; ink anywhere else in these rows counts as beyond,
            // even where it is still inside the label's box.
            if (x >= 9 && x <= 10 + static_cast<int>(width) + 1) ++inkInside;
            else ++inkBeyond;
        }
    // Without a minimum of ink, a text that was not drawn at all would pass the check that
    // follows.
    EXPECT_GT(inkInside, 100);
    EXPECT_EQ(inkBeyond, 0);
}

TEST_F(InterfaceRenderTest, AResizedWindowLaysTheCanvasesOutForTheNewScreen) {
    engine::Canvas* canvas = engine::CreateOverlayCanvas("Scaled");
    auto* scaler = canvas->gameObject()->AddComponent<engine::CanvasScaler>();
    scaler->SetUiScaleMode(engine::CanvasScaler::ScaleMode::ScaleWithScreenSize);
    scaler->SetReferenceResolution({1080, 1920});
    // A match of 1 scales by height alone: 600 pixels give 600 / 1920 = 0.3125 and 640 give
    // 0.3333, however narrow the window is.
    scaler->SetMatchWidthOrHeight(1);
    // A panel across the top tenth of the screen.
    auto* rt = engine::CreateUIObject("Top", canvas->transform());
    // The anchors stretch the panel and the zero size delta adds nothing, so it follows the
    // screen: rows 540 to 600 of a 600-pixel screen, and 576 to 640 of a 640-pixel one.
    rt->SetAnchors({0, 0.9f}, {1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    rt->gameObject()->AddComponent<engine::Image>()->SetColor({0.9f, 0.1f, 0.1f, 1});

    desktop::InputMapper mapper(engine::Input::Device());
    // Both sizes go through the same canvas and engine, so the second round is a real resize, to
    // another aspect ratio as well.
    for (const glm::ivec2 window : {glm::ivec2(200, 300), glm::ivec2(120, 320)}) {
        // A hi-DPI window: twice as many pixels as points.
        desktop::FitScreen(window * 2, window, mapper);
        // The new scale must be there after this step: it is checked before Render, which finds
        // the resolution already matching and does not set it.
        engine.Step(1.0 / 60);
        EXPECT_NEAR(canvas->scaleFactor(), static_cast<float>(window.y * 2) / 1920.0f, 1e-4f);
        const Picture p = Render(engine, window * 2);
        ASSERT_EQ(p.size, window * 2);
        EXPECT_GT(p.At(2, p.size.y - 3).r, 0.8f) << "top left corner";
        EXPECT_GT(p.At(p.size.x - 3, p.size.y - 3).r, 0.8f) << "top right corner";
        // Eight tenths up is row 480 of 600 or row 512 of 640, both under the panel's lower edge,
        // so a panel that grew too tall would show here.
        EXPECT_LT(p.At(p.size.x / 2, p.size.y * 8 / 10).r, 0.8f) << "below the panel";
    }
}

}  // namespace
