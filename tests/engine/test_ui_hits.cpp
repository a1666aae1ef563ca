/*
 * Exercises the interface system end to end on a real engine: which graphic a screen point hits,
 * what is drawn and in what order, how pointer presses reach buttons, and how text is measured.
 * Tests build canvases and boxes through the shared fixture, then ask the system what lies at a
 * point and compare object names. Button tests extend that fixture with one button whose callbacks
 * append to a log, so the order of events can be compared as a list. Hit order and draw order are
 * two views of one stacking: the last element drawn is the first one hit.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/input/Gestures.h"
#include "engine/input/Input.h"
#include "engine/ui/RectUtility.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/UISystem.h"

using namespace engine;

namespace {

// Owns the engine that every test runs against. As a member it is built before the constructor
// body and destroyed after the destructor body, so both screen resets happen while it is alive.
// Resetting at both ends keeps a test from inheriting or leaving behind changed screen settings.
class UIHitTest : public ::testing::Test {
protected:
    UIHitTest() { Screen::Reset(); }  // 1080 x 1920
    ~UIHitTest() override { Screen::Reset(); }

    // An image centred on the screen point `at`, `size` big, on `parent`.
    Image* Box(Transform* parent, std::string name, glm::vec2 at, glm::vec2 size = {200, 200}) {
        // The anchor is the parent's corner and the pivot the box's middle, so under a canvas that
        // fills the screen the position is simply the screen point of the centre. With the default
        // size a box at {500, 500} covers 400 to 600 on both axes.
        RectTransform* rt = CreateUIObject(std::move(name), parent);
        Place(rt, {0, 0}, {0.5f, 0.5f}, size, at);
        return rt->gameObject()->AddComponent<Image>();
    }
    // Reduces a hit to a name, so a miss compares as "none" and a failure prints something
    // readable instead of a pointer.
    std::string TopAt(glm::vec2 p) {
        Graphic* g = ui().Raycast(p);
        return g ? g->GetName() : "none";
    }
    UISystem& ui() { return UISystem::Of(engine); }

    Engine engine;
};

TEST_F(UIHitTest, TopmostElementWinsBySortingOrderThenDrawOrder) {
    Canvas* back = CreateOverlayCanvas("back", 0);
    Canvas* front = CreateOverlayCanvas("front", 5);
    // Along x the front box covers 530 to 630, back.first 400 to 600 and back.second 460 to 660.
    // So 580 lies in all three, while 420 lies in back.first alone.
    Box(front->transform(), "front.box", {580, 500}, {100, 100});
    Box(back->transform(), "back.first", {500, 500});
    Box(back->transform(), "back.second", {560, 500});  // later sibling: drawn over the first

    EXPECT_EQ("front.box", TopAt({560, 500}));
    EXPECT_EQ("back.second", TopAt({640, 500}));  // outside the front box, over both back boxes
    EXPECT_EQ("back.first", TopAt({420, 500}));
    EXPECT_EQ("none", TopAt({900, 900}));

    // The full list is ordered topmost first: the higher canvas order comes before anything else,
    // and siblings within one canvas follow in reverse draw order.
    const auto all = ui().RaycastAll({580, 500});
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ("front.box", all[0].graphic->GetName());
    EXPECT_EQ("back.second", all[1].graphic->GetName());
    EXPECT_EQ("back.first", all[2].graphic->GetName());

    // Order 9 now beats the front canvas's 5, so the whole back canvas rises above it and its
    // later sibling wins at the same point.
    back->SetSortingOrder(9);
    EXPECT_EQ("back.second", TopAt({580, 500}));
    EXPECT_TRUE(IsPointerOverUI({580, 500}));
    EXPECT_FALSE(IsPointerOverUI({900, 900}));
}

TEST_F(UIHitTest, ElementsThatDoNotTakeTouchesAreSeenThrough) {
    Canvas* canvas = CreateOverlayCanvas("canvas");
    Box(canvas->transform(), "below", {500, 500});
    Image* above = Box(canvas->transform(), "above", {500, 500});
    // Every case runs the same expectation, so the trace text is what tells a reader which one
    // failed. Each case also undoes its change before the next, otherwise a later one could pass
    // because of an earlier setting.
    auto expectBelow = [&](const char* why) {
        SCOPED_TRACE(why);
        EXPECT_EQ("below", TopAt({500, 500}));
    };

    above->SetRaycastTarget(false);
    expectBelow("not a raycast target");
    above->SetRaycastTarget(true);

    above->SetEnabled(false);
    expectBelow("disabled image");
    above->SetEnabled(true);

    above->gameObject()->SetActive(false);
    expectBelow("inactive object");
    above->gameObject()->SetActive(true);

    auto* group = above->gameObject()->AddComponent<CanvasGroup>();
    group->SetBlocksRaycasts(false);
    expectBelow("canvas group that does not block raycasts");
    // The group has to go before the next case, as it would keep hiding the upper box and mask
    // what scaling does.
    DestroyImmediate(group);

    above->transform()->SetLocalScale(glm::vec3(0.0f));
    expectBelow("scaled to nothing");
    above->transform()->SetLocalScale(glm::vec3(1.0f));

    // Fully transparent still catches the touch (a cover must).
    above->SetAlpha(0.0f);
    EXPECT_EQ("above", TopAt({500, 500}));

    // Without a touch receiver the canvas takes no touches at all; a disabled canvas hides all.
    DestroyImmediate(canvas->GetComponent<TouchReceiver>());
    EXPECT_EQ("none", TopAt({500, 500}));
    // The receiver is put back first, so that the miss below comes from the disabled canvas and
    // not from the lack of a receiver.
    canvas->gameObject()->AddComponent<TouchReceiver>();
    canvas->SetEnabled(false);
    EXPECT_EQ("none", TopAt({500, 500}));
}

TEST_F(UIHitTest, LiftedElementNeedsItsOwnCanvasAndReceiverToRiseAboveACover) {
    Canvas* screen = CreateOverlayCanvas("screen", 0);
    Image* button = Box(screen->transform(), "button", {500, 500});
    Canvas* focus = CreateOverlayCanvas("focus", 10);
    // The cover stretches over its whole canvas at order 10, so it takes touches everywhere above
    // the screen canvas at order 0.
    RectTransform* coverRt = CreateUIObject("cover", focus->transform());
    Stretch(coverRt);
    coverRt->gameObject()->AddComponent<Image>();
    EXPECT_EQ("cover", TopAt({500, 500}));

    // A canvas on the button itself takes the button's graphics out of the screen canvas. Order 11
    // puts it above the cover's 10, but touches reach it only once it also has a receiver of its
    // own.
    auto* lift = button->gameObject()->AddComponent<Canvas>();
    lift->SetOverrideSorting(true);
    lift->SetSortingOrder(11);
    EXPECT_EQ(11, lift->EffectiveSortingOrder());
    // Sorted above, but its graphics are no longer the screen canvas's to test.
    EXPECT_EQ("cover", TopAt({500, 500}));
    button->gameObject()->AddComponent<TouchReceiver>();
    EXPECT_EQ("button", TopAt({500, 500}));
    // The button covers 400 to 600, so this point is outside it and the cover still catches the
    // touch. Only the lifted element rises, not the rest of its screen.
    EXPECT_EQ("cover", TopAt({800, 800}));

    // A nested canvas that does not override sorting draws with its parent.
    lift->SetOverrideSorting(false);
    // Its own order is still set to 11 but no longer counts; the parent canvas's 0 applies, which
    // puts the button back under the cover even though it keeps its receiver.
    EXPECT_EQ(0, lift->EffectiveSortingOrder());
    EXPECT_EQ("cover", TopAt({500, 500}));
    EXPECT_FLOAT_EQ(screen->scaleFactor(), lift->scaleFactor());
}

TEST_F(UIHitTest, WorldSpaceCanvasesAreHitThroughTheMainCameraBelowOverlays) {
    RectTransform* world = CreateUIObject("floor canvas");
    auto* canvas = world->gameObject()->AddComponent<Canvas>();
    canvas->SetRenderMode(RenderMode::WorldSpace);  // placed by hand from here on
    world->SetSizeDelta({4, 2});
    world->gameObject()->AddComponent<TouchReceiver>();
    // The canvas sits at z = 5 and the camera below at z = -10, both on the z axis, so a ray
    // through the middle of the screen strikes the canvas at its centre, 15 units away.
    world->transform()->SetPosition({0, 0, 5});
    world->gameObject()->AddComponent<Image>();
    const glm::vec2 centre{540, 960};
    EXPECT_EQ("none", TopAt(centre));  // no camera, no ray

    GameObject* camObject = GameObject::Create("camera");
    // Hits on world canvases go through the main camera, and this tag is what marks the camera as
    // that one.
    camObject->SetTag(Camera::kMainCameraTag);
    auto* camera = camObject->AddComponent<Camera>();
    camObject->transform()->SetPosition({0, 0, -10});
    EXPECT_EQ("floor canvas", TopAt(centre));
    EXPECT_EQ("none", TopAt({540, 1900}));
    glm::vec2 local;
    // The ray meets the rectangle at its middle, which is the local origin, hence {0, 0} up to
    // rounding in the projection.
    ASSERT_TRUE(ScreenPointToLocalPointInRectangle(*world, centre, camera, local));
    EXPECT_NEAR(0, local.x, 1e-3f);
    EXPECT_NEAR(0, local.y, 1e-3f);
    EXPECT_TRUE(RectangleContainsScreenPoint(*world, centre, camera));

    Canvas* hud = CreateOverlayCanvas("hud");
    Box(hud->transform(), "hud.button", centre);
    EXPECT_EQ("hud.button", TopAt(centre));
}

TEST_F(UIHitTest, DrawListRunsBottomToTopAcrossCanvases) {
    // The canvas with the higher order is created first on purpose: the list must follow the
    // sorting order, not the order of creation. The inactive box is left out altogether.
    Canvas* front = CreateOverlayCanvas("front", 3);
    Canvas* back = CreateOverlayCanvas("back", 1);
    Box(front->transform(), "f", {100, 100});
    Box(back->transform(), "b1", {100, 100});
    Image* hidden = Box(back->transform(), "hidden", {100, 100});
    hidden->gameObject()->SetActive(false);
    Box(back->transform(), "b2", {100, 100});
    std::vector<std::string> names;
    for (const auto& e : ui().DrawList()) names.push_back(e.graphic->GetName());
    EXPECT_EQ((std::vector<std::string>{"b1", "b2", "f"}), names);
}

TEST_F(UIHitTest, CanvasGroupAlphasMultiplyDownTheHierarchy) {
    Canvas* canvas = CreateOverlayCanvas("canvas");
    RectTransform* panel = CreateUIObject("panel", canvas->transform());
    auto* outer = canvas->gameObject()->AddComponent<CanvasGroup>();
    auto* inner = panel->gameObject()->AddComponent<CanvasGroup>();
    Image* image = Box(panel->transform(), "image", {100, 100});
    image->SetAlpha(0.8f);
    outer->SetAlpha(0.5f);
    inner->SetAlpha(0.5f);
    // 0.8 of the image times 0.5 for each of the two groups gives 0.2. A disabled group drops out
    // of the product, which leaves 0.8 * 0.5 = 0.4.
    EXPECT_FLOAT_EQ(0.2f, image->EffectiveAlpha());
    inner->SetEnabled(false);
    EXPECT_FLOAT_EQ(0.4f, image->EffectiveAlpha());
    outer->SetAlpha(1.7f);  // clamped
    EXPECT_FLOAT_EQ(1.0f, outer->alpha());
}

// Adds one button covering 400 to 600 on both axes. Presses, releases and clicks all go into the
// same log, so tests can check their order as well as their number.
class ButtonTest : public UIHitTest {
protected:
    ButtonTest() {
        canvas = CreateOverlayCanvas("canvas");
        Image* image = Box(canvas->transform(), "button", {500, 500});
        button = image->gameObject()->AddComponent<Button>();
        button->OnPress.Add([this] { log.push_back("press"); });
        button->OnRelease.Add([this] { log.push_back("release"); });
        button->OnClick.Add([this] { log.push_back("click"); });
    }
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    std::vector<std::string> log;
};

TEST_F(ButtonTest, PressAndReleaseOnTheButtonClickIt) {
    ui().PointerDown(0, {500, 500});
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button, ui().PressedHandler(0));
    // The finger has moved since the press but is still inside the button, so this counts as a
    // click. The release is reported before the click.
    ui().PointerUp(0, {540, 480});
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ((std::vector<std::string>{"press", "release", "click"}), log);

    log.clear();
    ui().PointerDown(0, {500, 500});
    // The button that took the press also gets the release wherever the finger lifts; only the
    // click depends on lifting over it.
    ui().PointerUp(0, {900, 900});  // released away from it
    EXPECT_EQ((std::vector<std::string>{"press", "release"}), log);

    log.clear();
    ui().PointerDown(0, {900, 900});  // pressed beside it, released on it
    ui().PointerUp(0, {500, 500});
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, ANonInteractableButtonReportsPressesButDoesNotClick) {
    button->SetInteractable(false);
    ui().PointerDown(0, {500, 500});
    ui().PointerUp(0, {500, 500});
    EXPECT_EQ((std::vector<std::string>{"press", "release"}), log);
    EXPECT_FALSE(button->Click());

    button->SetInteractable(true);
    // The group sits on the canvas, above the button in the hierarchy. The button's own flag is on
    // again, so the refusal here comes from the ancestor alone.
    auto* group = canvas->gameObject()->AddComponent<CanvasGroup>();
    group->SetInteractable(false);
    EXPECT_FALSE(button->IsInteractable());
    EXPECT_FALSE(button->Click());
    group->SetInteractable(true);
    EXPECT_TRUE(button->Click());
    EXPECT_EQ("click", log.back());
}

TEST_F(ButtonTest, ALabelOnTheButtonPassesThePressUpAndACoverStopsIt) {
    // The label's text becomes the topmost graphic at the point but handles no presses itself, so
    // the press climbs to its parent, the button.
    RectTransform* label = CreateUIObject("label", button->transform());
    Stretch(label);
    label->gameObject()->AddComponent<Text>()->SetText("Buy");
    ui().PointerDown(1, {500, 500});
    ui().PointerUp(1, {500, 500});
    EXPECT_EQ((std::vector<std::string>{"press", "release", "click"}), log);

    log.clear();
    // The cover is a sibling of the button, not a child. A press landing on it climbs to the
    // canvas without meeting the button, so nothing is logged.
    Box(canvas->transform(), "cover", {500, 500}, {1080, 1920});
    ui().PointerDown(1, {500, 500});
    ui().PointerUp(1, {500, 500});
    EXPECT_TRUE(log.empty());
}

TEST_F(ButtonTest, FingersFromTheInputLayerPressButtonsAndCountAsOverTheInterface) {
    EXPECT_TRUE(Gestures::IsOverUi({500, 500}));
    EXPECT_FALSE(Gestures::IsOverUi({900, 900}));
    std::vector<bool> tapsOverUi;
    Gestures::OnFingerTap().Add([&](Finger* f) { tapsOverUi.push_back(f->startedOverGui); });

    // A device touch takes effect only when the engine steps, so the press and the lift each get a
    // step of their own.
    Input::Device().TouchDown(3, {500, 500});
    engine.Step(1.0 / 60);
    EXPECT_TRUE(button->isPressed());
    Input::Device().TouchUp(3, {500, 500});
    engine.Step(1.0 / 60);
    EXPECT_EQ((std::vector<std::string>{"press", "release", "click"}), log);

    Input::Device().TouchDown(4, {900, 900});
    engine.Step(1.0 / 60);
    Input::Device().TouchUp(4, {900, 900});
    engine.Step(1.0 / 60);
    // The first tap began on the button and the second on empty screen. The second also added
    // nothing to the log, which stays at three entries.
    EXPECT_EQ((std::vector<bool>{true, false}), tapsOverUi);
    EXPECT_EQ(3u, log.size());
}

TEST_F(ButtonTest, AButtonDestroyedWhileHeldIsForgotten) {
    ui().PointerDown(0, {500, 500});
    // Destroying the object in mid press must clear the system's record of it, or the release that
    // follows would go to a button that no longer exists.
    DestroyImmediate(button->gameObject());
    EXPECT_EQ(nullptr, ui().PressedHandler(0));
    ui().PointerUp(0, {500, 500});
    EXPECT_EQ((std::vector<std::string>{"press"}), log);
}

TEST_F(UIHitTest, TextMeasuresThroughTheEnginesMeasurer) {
    Canvas* canvas = CreateOverlayCanvas("canvas");
    RectTransform* rt = CreateUIObject("label", canvas->transform());
    auto* text = rt->gameObject()->AddComponent<Text>();
    text->SetFontSize(20);  // each character 10 wide, lines 25 high
    struct Case {
        const char* text;
        float maxWidth;
        glm::vec2 size;
    };
    // At size 20, eleven characters make 110. Limited to 60 the text breaks into two words of 50
    // on two lines of 25, and the blank at the break adds no width. A limit of 20 gives the same
    // result because words are not split.
    const Case cases[] = {
        {"Hello world", 1000, {110, 25}},
        {"Hello world", 60, {50, 50}},  // wraps at the blank
        {"Hello world", 20, {50, 50}},  // a word wider than the line keeps a line of its own
        {"Buy Floor\nFree", 1000, {90, 50}},
        {"caf\xc3\xa9", 1000, {40, 25}},  // one character, two bytes
        {"", 1000, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        text->SetText(c.text);
        const glm::vec2 size = text->GetPreferredValues(c.maxWidth, 1000);
        EXPECT_FLOAT_EQ(c.size.x, size.x);
        EXPECT_FLOAT_EQ(c.size.y, size.y);
    }
    text->SetText("Hello world");
    // The preferred width ignores the rectangle and reports the unwrapped 110. The preferred
    // height wraps at the rectangle's width of 60, giving two lines, or one line of 25 once
    // wrapping is off.
    rt->SetSizeDelta({60, 10});
    EXPECT_FLOAT_EQ(110, text->preferredWidth());
    EXPECT_FLOAT_EQ(50, text->preferredHeight());
    text->SetWordWrapping(false);
    EXPECT_FLOAT_EQ(25, text->preferredHeight());

    // The front end's font replaces the measurer for every text.
    struct Wide : TextMeasurer {
        glm::vec2 Measure(std::string_view t, float size, float) const override { return {static_cast<float>(t.size()) * size, size}; }
    };
    ui().SetTextMeasurer(std::make_shared<Wide>());
    // The replacement counts 11 bytes at 20 each, 220. Setting a null measurer brings the built-in
    // one back, and with it 110.
    EXPECT_FLOAT_EQ(220, text->preferredWidth());
    ui().SetTextMeasurer(nullptr);
    EXPECT_FLOAT_EQ(110, text->preferredWidth());
}

// Canvases of one sorting order draw in the order they were enabled, however often a tall tower's
// bubbles come and go (the system's list leaves holes and closes them now and then).
// Plain components of many classes beside the interface's own: the walk learns each class once,
// its table growing past its first size, and still finds the element under them.
template <int N>
class Filler final : public Component {};

// The numbers are deduced from the sequence argument, and the fold adds one component per number,
// each of a distinct class. A sequence of 80 therefore puts Filler<0> to Filler<79> on the object.
template <int... N>
void AddFillers(GameObject* go, std::integer_sequence<int, N...>) {
    (go->AddComponent<Filler<N>>(), ...);
}

TEST_F(UIHitTest, ManyClassesOfComponentsOnAnElementDoNotHideIt) {
    Canvas* canvas = CreateOverlayCanvas("Canvas", 0);
    Box(canvas->transform(), "Under", {540, 960});
    Image* top = Box(canvas->transform(), "Top", {540, 960});
    AddFillers(top->gameObject(), std::make_integer_sequence<int, 80>{});
    EXPECT_EQ(TopAt({540, 960}), "Top");
    // Being a raycast target affects hits only: touches fall through to the lower box, yet the
    // upper one stays in the draw list and is still drawn last.
    top->SetRaycastTarget(false);
    EXPECT_EQ(TopAt({540, 960}), "Under");
    ASSERT_EQ(ui().DrawList().size(), 2u);
    EXPECT_EQ(ui().DrawList().back().graphic, top);
}

TEST_F(UIHitTest, CanvasesDrawInTheOrderTheyWereEnabledThroughAnyChurn) {
    constexpr int kCanvases = 90;
    std::vector<Canvas*> canvases;
    std::vector<std::string> expected;  // the model: enabling appends, disabling removes
    for (int i = 0; i < kCanvases; ++i) {
        canvases.push_back(CreateOverlayCanvas("c" + std::to_string(i), 0));
        Box(canvases.back()->transform(), "c" + std::to_string(i), {540, 960});
        expected.push_back("c" + std::to_string(i));
    }
    // Drawn bottom first; hit topmost first, so the hits run the other way.
    auto drawn = [&] {
        std::vector<std::string> names, hits;
        for (const UIRaycastHit& hit : ui().DrawList()) names.push_back(hit.graphic->GetName());
        for (const UIRaycastHit& hit : ui().RaycastAll({540, 960})) hits.insert(hits.begin(), hit.graphic->GetName());
        EXPECT_EQ(names, hits);
        return names;
    };
    ASSERT_EQ(expected, drawn());
    // Each round switches off every second canvas from a shifting start: 0, 2, 4 and so on, then
    // 1, 3, 5. That takes out 45 or 44 of the 90 at a time.
    for (int round = 0; round < 4; ++round) {
        std::vector<int> off;
        for (int i = round; i < kCanvases; i += 2) off.push_back(i);  // enough to close the holes
        for (int i : off) {
            canvases[static_cast<std::size_t>(i)]->SetEnabled(false);
            // The names are unique, so erasing by value removes exactly one entry and keeps the
            // order of the rest.
            std::erase(expected, "c" + std::to_string(i));
        }
        EXPECT_EQ(expected, drawn()) << "round " << round << ", half of them off";
        // Switching back on in reverse shows that a canvas goes to the end rather than returning
        // to its old place. After the first round the order is c1, c3 up to c89, then c88 down to
        // c0.
        for (auto it = off.rbegin(); it != off.rend(); ++it) {
            canvases[static_cast<std::size_t>(*it)]->SetEnabled(true);
            expected.push_back("c" + std::to_string(*it));
        }
        EXPECT_EQ(expected, drawn()) << "round " << round << ", back on in reverse";
    }
    // The topmost of them at the point is the one enabled last.
    EXPECT_EQ(expected.back(), TopAt({540, 960}));
}

}  // namespace
