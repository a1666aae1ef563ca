// A scrolling list: its offset stays within the content, and its viewport clips both what is
// drawn and what takes touches, while buttons outside it still click when asked in code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Screen.h"
#include "engine/input/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/VerticalLayoutGroup.h"

using namespace engine;

namespace {

// A 400 x 300 viewport at x 100..500, y 800..1100 holding five rows 100 high: at offset 0 rows
// 0-2 fill it and rows 3 and 4 hang below it; the content can move up by 200.
class ScrollListTest : public ::testing::Test {
protected:
    ScrollListTest() {
        Screen::Reset();  // 1080 x 1920, one pixel a unit
        Canvas* canvas = CreateOverlayCanvas("canvas");
        RectTransform* view = CreateUIObject("viewport", canvas->transform());
        Place(view, {0, 0}, {0, 0}, {400, 300}, {100, 800});
        RectTransform* content = CreateUIObject("content", view->transform());
        Place(content, {0.5f, 1}, {0.5f, 1}, {400, 0}, {0, 0});
        list = content->gameObject()->AddComponent<VerticalLayoutGroup>();
        list->fitHeightToContent = true;
        for (int i = 0; i < 5; ++i) {
            RectTransform* row = CreateUIObject("row" + std::to_string(i), content->transform());
            Place(row, {0, 1}, {0.5f, 0.5f}, {400, 100}, {0, 0});
            row->gameObject()->AddComponent<Image>();
            auto* button = row->gameObject()->AddComponent<Button>();
            button->OnClick.Add([this, i] { clicks.push_back(i); });
            rows.push_back(button);
        }
        list->Rebuild();
        scroll = view->gameObject()->AddComponent<ScrollRect>();
        scroll->content = content;
    }
    ~ScrollListTest() override { Screen::Reset(); }

    UISystem& ui() { return UISystem::Of(engine); }
    void Tap(glm::vec2 p) {
        ui().PointerDown(0, p);
        ui().PointerUp(0, p);
    }
    // The rows in the draw list, top of the list first.
    std::vector<std::string> DrawnRows() {
        std::vector<std::string> names;
        for (const UIRaycastHit& hit : ui().DrawList())
            if (hit.graphic->GetName().rfind("row", 0) == 0) names.push_back(hit.graphic->GetName());
        return names;
    }
    void Frame() { engine.Step(1.0 / 60); }

    Engine engine;
    VerticalLayoutGroup* list = nullptr;
    ScrollRect* scroll = nullptr;
    std::vector<Button*> rows;
    std::vector<int> clicks;
};

TEST_F(ScrollListTest, TheOffsetStaysWithinTheContent) {
    EXPECT_FLOAT_EQ(200.0f, scroll->MaxOffset());
    const struct {
        float asked, kept;
    } cases[] = {{-50, 0}, {120, 120}, {200, 200}, {999, 200}};
    for (const auto& c : cases) {
        scroll->SetOffset(c.asked);
        EXPECT_FLOAT_EQ(c.kept, scroll->offset()) << c.asked;
        EXPECT_FLOAT_EQ(c.kept, scroll->content->anchoredPosition().y) << c.asked;
    }
    scroll->ScrollBy(-30);
    EXPECT_FLOAT_EQ(170.0f, scroll->offset());

    // Three rows go: the list fits, and the next frame brings it back to its top.
    for (int i = 2; i < 5; ++i) rows[static_cast<std::size_t>(i)]->gameObject()->SetActive(false);
    Frame();
    Frame();
    EXPECT_FLOAT_EQ(0.0f, scroll->MaxOffset());
    EXPECT_FLOAT_EQ(0.0f, scroll->offset());
    EXPECT_FLOAT_EQ(0.0f, scroll->content->anchoredPosition().y);
}

TEST_F(ScrollListTest, OnlyRowsInsideTheViewportTakeTouches) {
    const struct {
        float offset;
        glm::vec2 at;
        std::vector<int> clicked;
    } cases[] = {
        {0, {300, 1050}, {0}},
        {0, {300, 850}, {2}},
        {0, {300, 750}, {}},  // row 3, below the viewport
        {0, {300, 650}, {}},  // row 4
        {200, {300, 950}, {3}},
        {200, {300, 850}, {4}},
        {200, {300, 1150}, {}},  // row 1, scrolled above the viewport
    };
    for (const auto& c : cases) {
        clicks.clear();
        scroll->SetOffset(c.offset);
        Tap(c.at);
        EXPECT_EQ(c.clicked, clicks) << c.offset << " " << c.at.y;
        EXPECT_EQ(c.clicked.empty(), ui().Raycast(c.at) == nullptr) << c.offset << " " << c.at.y;
    }
    // A click asked for in code does not depend on where the row is.
    clicks.clear();
    scroll->SetOffset(0);
    EXPECT_TRUE(rows[4]->Click());
    EXPECT_EQ(std::vector<int>{4}, clicks);
}

TEST_F(ScrollListTest, RowsWhollyOutsideTheViewportAreNotDrawnAndTheRestAreCutToIt) {
    EXPECT_EQ((std::vector<std::string>{"row0", "row1", "row2"}), DrawnRows());
    for (const UIRaycastHit& hit : ui().DrawList()) {
        if (hit.graphic->GetName().rfind("row", 0) != 0) continue;
        EXPECT_TRUE(hit.clipped);
        EXPECT_EQ((Rect{100, 800, 400, 300}), hit.clip);
    }
    scroll->SetOffset(50);  // row 0 half above, row 3 half in
    EXPECT_EQ((std::vector<std::string>{"row0", "row1", "row2", "row3"}), DrawnRows());
    scroll->SetOffset(200);
    EXPECT_EQ((std::vector<std::string>{"row2", "row3", "row4"}), DrawnRows());
}

TEST_F(ScrollListTest, AFingerDragsTheListWithoutClickingAndTheWheelScrollsOverIt) {
    Input::Device().TouchDown(1, {300, 850});  // on row 2
    Frame();
    EXPECT_TRUE(rows[2]->isPressed());
    Input::Device().TouchMove(1, {300, 900});
    Frame();
    Input::Device().TouchMove(1, {300, 1000});
    Frame();
    EXPECT_FLOAT_EQ(150.0f, scroll->offset());
    Input::Device().TouchMove(1, {300, 1400});  // far past the end
    Frame();
    EXPECT_FLOAT_EQ(200.0f, scroll->offset());
    Input::Device().TouchUp(1, {300, 1400});
    Frame();
    EXPECT_TRUE(clicks.empty());
    EXPECT_FALSE(rows[2]->isPressed());

    // A short press on a row is still a click.
    scroll->SetOffset(0);
    Input::Device().TouchDown(2, {300, 1050});
    Frame();
    Input::Device().TouchUp(2, {300, 1050});
    Frame();
    EXPECT_EQ(std::vector<int>{0}, clicks);
    EXPECT_FLOAT_EQ(0.0f, scroll->offset());

    // A notch down moves the list up; a notch outside the viewport does nothing.
    Input::Device().MoveMouse({300, 900});
    Input::Device().Scroll({0, -1});
    Frame();
    EXPECT_FLOAT_EQ(120.0f, scroll->offset());
    Input::Device().MoveMouse({800, 900});
    Input::Device().Scroll({0, 1});
    Frame();
    EXPECT_FLOAT_EQ(120.0f, scroll->offset());
    Input::Device().MoveMouse({300, 900});
    Input::Device().Scroll({0, 3});
    Frame();
    EXPECT_FLOAT_EQ(0.0f, scroll->offset());
}

}  // namespace
