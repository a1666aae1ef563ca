// The game's screens as templates built in code: the HUD canvas with its popups, the upgrade
// marker, the rising money text, the settings window, and the world-space panels of the tower
// (the construction slot's purchase canvas, each floor's label). Every control is at least
// screens::kMinTouchCanvasUnits on both sides, and nothing but the wallet bar sits near the top,
// which stays below the banner band.
#include <string>

#include "content/ContentTemplates.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "game/Floor.h"
#include "idle/PlayField.h"
#include "screens/Feedback.h"
#include "screens/FloorPanels.h"
#include "screens/HudLayout.h"
#include "screens/IdleMotions.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MainHud.h"
#include "screens/SettingsPopup.h"
#include "screens/TextSizer.h"
#include "screens/UpgradeIndicator.h"
#include "screens/UpgradePopup.h"

namespace content {
namespace {

using engine::Button;
using engine::Color;
using engine::GameObject;
using engine::Image;
using engine::RectTransform;
using engine::Text;
using engine::TextAlignment;
using engine::Transform;
using glm::vec2;

constexpr Color kPanel{0.97f, 0.95f, 0.9f, 1.0f};
// The one translucent colour of this set: the world stays visible behind an open popup.
constexpr Color kDim{0.0f, 0.0f, 0.0f, 0.55f};
constexpr Color kGreen{0.3f, 0.72f, 0.35f, 1.0f};
constexpr Color kBlue{0.22f, 0.5f, 0.85f, 1.0f};
constexpr Color kGold{1.0f, 0.78f, 0.15f, 1.0f};
constexpr Color kRed{0.9f, 0.25f, 0.2f, 1.0f};
constexpr Color kGrey{0.55f, 0.55f, 0.58f, 1.0f};
constexpr Color kInk{0.15f, 0.15f, 0.2f, 1.0f};
constexpr Color kWhite{1.0f, 1.0f, 1.0f, 1.0f};

// Anchors and pivots are fractions of a rectangle, with x from the left and y from the bottom, so
// y 1 is the top edge.
const vec2 kCenter{0.5f, 0.5f};
const vec2 kTop{0.5f, 1.0f};
const vec2 kBottom{0.5f, 0.0f};

// `at` is the offset from the anchor point on the parent to the node's own pivot, with y pointing
// up. A node hung from kTop with pivot kTop and at {0, -24} has its upper edge 24 units below the
// parent's.
RectTransform* Node(Transform* parent, std::string name, vec2 anchor, vec2 pivot, vec2 size, vec2 at) {
    RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    engine::Place(rt, anchor, pivot, size, at);
    return rt;
}

// The image is left able to take touches. Callers that use it as decoration switch its raycast
// target off, or it would catch touches meant for the button beneath it.
Image* Panel(Transform* parent, std::string name, vec2 anchor, vec2 pivot, vec2 size, vec2 at, Color color, std::string sprite = {}) {
    RectTransform* rt = Node(parent, std::move(name), anchor, pivot, size, at);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetColor(color);
    image->SetSprite(std::move(sprite));
    return image;
}

// A full-size backdrop that catches the touches behind a popup.
Image* Backdrop(Transform* parent, std::string name) {
    // It stretches over its parent, so the popup's root has to be stretched too. Callers add it
    // before the window panel, because later siblings draw over earlier ones and would otherwise
    // be dimmed and blocked.
    RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    engine::Stretch(rt);
    auto* image = rt->gameObject()->AddComponent<Image>();
    image->SetColor(kDim);
    return image;
}

Text* Label(Transform* parent, std::string name, std::string text, float fontSize, vec2 anchor, vec2 pivot, vec2 size, vec2 at,
            Color color = kInk, TextAlignment align = TextAlignment::Center) {
    RectTransform* rt = Node(parent, std::move(name), anchor, pivot, size, at);
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(std::move(text));
    label->SetFontSize(fontSize);
    label->SetAlignment(align);
    label->SetColor(color);
    // Text never takes touches here, so a tap on a label reaches whatever lies under it.
    label->SetRaycastTarget(false);
    return label;
}

// Unlike Label, this one has no size of its own: it follows its parent's rectangle, so a caption
// stays centred when the parent is resized.
Text* LabelFill(Transform* parent, std::string name, std::string text, float fontSize, Color color = kWhite) {
    RectTransform* rt = engine::CreateUIObject(std::move(name), parent);
    engine::Stretch(rt);
    auto* label = rt->gameObject()->AddComponent<Text>();
    label->SetText(std::move(text));
    label->SetFontSize(fontSize);
    label->SetAlignment(TextAlignment::Center);
    label->SetColor(color);
    label->SetRaycastTarget(false);
    return label;
}

Button* MakeButton(Transform* parent, std::string name, vec2 anchor, vec2 pivot, vec2 size, vec2 at, Color color, std::string caption = {},
                   float fontSize = 44, Text** captionOut = nullptr) {
    // `name` is copied here rather than moved, because the label's name is built from it below.
    Image* image = Panel(parent, name, anchor, pivot, size, at, color, "rounded");
    auto* button = image->gameObject()->AddComponent<Button>();
    // Asking for captionOut makes a label even when there is no caption yet, so that a price can
    // be written into it later. A button with neither, such as a settings switch, gets no label,
    // and its caller adds its own content.
    if (!caption.empty() || captionOut) {
        Text* text = LabelFill(image->transform(), name + ".Label", std::move(caption), fontSize);
        if (captionOut) *captionOut = text;
    }
    return button;
}

// The bouncing marker: a red badge with an exclamation mark that takes no touches.
void BuildUpgradeIndicator(GameObject& root) {
    RectTransform* rt = RectTransform::Require(&root);
    // The pivot is the middle of the lower edge, so the badge stands on top of the point it is
    // placed at. BuildHud places its own two markers again with a centred pivot.
    engine::Place(rt, kCenter, {0.5f, 0.0f}, {72, 72}, {0, 0});
    auto* image = root.AddComponent<Image>();
    image->SetColor(kRed);
    image->SetSprite("circle");
    image->SetRaycastTarget(false);
    // Keep this as the first child: BuildHud takes child(0) of a marker as the mark to pulse.
    LabelFill(root.transform(), "Mark", "!", 52);
    auto* marker = root.AddComponent<screens::UpgradeIndicator>();
    marker->_rectTransform = rt;
}

void BuildFloatingText(GameObject& root) {
    RectTransform* rt = RectTransform::Require(&root);
    // Anchored to the parent's lower left corner, so its position counts from there and not from
    // the middle.
    engine::Place(rt, {0, 0}, kCenter, {160, 70}, {0, 0});
    auto* label = root.AddComponent<screens::FloatingText>();
    label->_rt = rt;
    // The group sits on the root and so covers the background, the text and the icon together.
    label->_cgroup = root.AddComponent<engine::CanvasGroup>();
    auto* background = root.AddComponent<Image>();
    background->SetColor({0, 0, 0, 0.35f});
    background->SetSprite("rounded");
    background->SetRaycastTarget(false);
    label->_text = LabelFill(root.transform(), "Text", "", 46, kGold);
    auto* sizer = root.AddComponent<screens::TextSizer>();
    sizer->Text = label->_text;
    // The text object is stretched over the root already, so it needs no resizing of its own. With
    // the horizontal mode below, the width follows the text while the height stays at 70.
    sizer->ResizeTextObject = false;
    sizer->Padding = {30, 14};
    sizer->ControlAxes = screens::TextSizer::Mode::Horizontal;
    // The label's text is set once per rise, and SetString refits it: nothing to watch per frame.
    sizer->SetEnabled(false);
    label->_textSizer = sizer;
    // The anchor is the label's left edge and the pivot the icon's right edge, so the icon hangs
    // outside on the left and stays attached whatever width the text gives the label.
    Image* icon = Panel(root.transform(), "Icon", {0, 0.5f}, {1, 0.5f}, {56, 56}, {0, 0}, kWhite);
    icon->SetRaycastTarget(false);
    icon->gameObject()->SetActive(false);
    label->_icon = icon;
    label->_usableSprites = {"coin"};
}

void BuildSettingsPopup(GameObject& root) {
    RectTransform::Require(&root);
    // The root has to fill the canvas for the backdrop inside it to cover the whole screen.
    engine::Stretch(RectTransform::Require(&root));
    auto* window = root.AddComponent<screens::SettingsPopup>();
    Backdrop(root.transform(), "Backdrop");
    Image* inner = Panel(root.transform(), "Inside", kCenter, kCenter, {800, 960}, {0, 0}, kPanel, "rounded");
    window->insideBgr = inner->rectTransform();
    Transform* t = inner->transform();
    Label(t, "Title", "Settings", 64, kTop, kTop, {700, 110}, {0, -40});
    // One line of the window. The pointers lead to the window's own fields, so the loop below can
    // build the three lines alike and still fill in the right references.
    struct Row {
        const char* name;
        float y;
        engine::Ref<Button>* button;
        engine::Ref<GameObject>* on;
        engine::Ref<GameObject>* off;
    };
    // The rows are 180 apart and the switches 150 high, which leaves 30 between them. The last
    // switch ends at -160 - 75 = -235, and the close button's top is at -480 + 50 + 150 = -280, so
    // a further row would need a taller panel.
    const Row rows[] = {
        {"Music", 200, &window->musicButton, &window->musicOnImage, &window->musicOffImage},
        {"Sound", 20, &window->soundButton, &window->soundOnImage, &window->soundOffImage},
        {"Vibration", -160, &window->vibrateButton, &window->vibrateOnImage, &window->vibrateOffImage},
    };
    for (const Row& row : rows) {
        Label(t, std::string(row.name) + ".Name", row.name, 50, kCenter, kCenter, {360, 150}, {-180, row.y}, kInk, TextAlignment::Left);
        Button* button = MakeButton(t, std::string(row.name) + ".Switch", kCenter, kCenter, {260, 150}, {200, row.y}, kGrey);
        // The On and Off faces lie exactly over each other and both start active; Off is added
        // later and so draws on top. The window is given both objects to show the one that
        // applies. Neither takes touches, so a tap goes to the button behind them.
        Image* on = Panel(button->transform(), "On", kCenter, kCenter, {260, 150}, {0, 0}, kGreen, "rounded");
        on->SetRaycastTarget(false);
        LabelFill(on->transform(), "On.Label", "ON", 48);
        Image* off = Panel(button->transform(), "Off", kCenter, kCenter, {260, 150}, {0, 0}, kGrey, "rounded");
        off->SetRaycastTarget(false);
        LabelFill(off->transform(), "Off.Label", "OFF", 48);
        *row.button = button;
        *row.on = on->gameObject();
        *row.off = off->gameObject();
    }
    window->closeButton = MakeButton(t, "Close", kBottom, kBottom, {360, 150}, {0, 50}, kBlue, "Close", 50);
    // The handlers hold a checked reference instead of the raw pointer, so a click that arrives
    // after the window is gone does nothing.
    engine::Ref<screens::SettingsPopup> ref(window);
    // The button fields are filled by the loop above, so the handlers can only be added after it.
    window->musicButton->OnClick.Add([ref] {
        if (ref) ref->onMusicClick();
    });
    window->soundButton->OnClick.Add([ref] {
        if (ref) ref->onSoundClick();
    });
    window->vibrateButton->OnClick.Add([ref] {
        if (ref) ref->onVibrateClick();
    });
    window->closeButton->OnClick.Add([ref] {
        if (ref) ref->hideClass();
    });
}

// Builds the popup hidden and hands it to the HUD. It reads hud->UICanvas, which must be set
// before this call. The root's pivot is the middle of its lower edge, so the popup stands above
// the point it is placed at.
void BuildItemLevelPopup(Transform* canvas, screens::MainHud* hud) {
    Image* root = Panel(canvas, "ItemLevelPopup", kCenter, {0.5f, 0.0f}, {680, 622}, {0, 0}, kPanel, "rounded");
    auto* popup = root->gameObject()->AddComponent<screens::ItemLevelPopup>();
    popup->rect = root->rectTransform();
    popup->uiCanvas = hud->UICanvas;
    popup->canvasGroup = root->gameObject()->AddComponent<engine::CanvasGroup>();
    // At either limit the 680 wide popup reaches 160 + 340 = 500 units from the point it is
    // anchored to.
    popup->minAnchoredX = -160;
    popup->maxAnchoredX = 160;
    Transform* t = root->transform();
    // The manager panel first, so that the popup's own parts draw over it while it slides.
    Image* manager = Panel(t, "HireManager", kBottom, kBottom, {620, 190}, {0, 0}, {0.9f, 0.86f, 0.78f, 1}, "rounded");
    Label(manager->transform(), "Title", "Manager", 44, {0, 0.5f}, {0, 0.5f}, {280, 150}, {30, 0}, kInk, TextAlignment::Left);
    // MakeButton returns the caption through a plain pointer, which is then stored in the popup's
    // field. The price buttons below use the same pattern.
    Text* managerPrice = nullptr;
    popup->hireManagerButton =
        MakeButton(manager->transform(), "Hire", {1, 0.5f}, {1, 0.5f}, {280, 150}, {-20, 0}, kGreen, "Hire", 44, &managerPrice);
    popup->hireManagerPriceText = managerPrice;
    popup->hireManagerBG = manager->rectTransform();
    manager->gameObject()->SetActive(false);

    popup->productNameText = Label(t, "Name", "", 52, kTop, kTop, {600, 80}, {0, -24});
    popup->levelText = Label(t, "Level", "", 42, kTop, kTop, {600, 60}, {0, -104});
    // The stars, the bar, the price and the time share one parent, so they can be shown or hidden
    // as a whole, while the name and the level stay outside it. The group covers 170 to 430 below
    // the popup's top; the buy button starts at 622 - 180 = 442.
    GameObject* unlocked = Node(t, "Unlocked", {0.5f, 1}, kTop, {640, 260}, {0, -170})->gameObject();
    popup->unlockedGroup = unlocked;
    Transform* u = unlocked->transform();
    popup->starParent = Node(u, "Stars", kTop, kTop, {600, 70}, {0, 0});
    Image* barBack = Panel(u, "Bar", kTop, kTop, {560, 36}, {0, -86}, kGrey, "rounded");
    Image* fill = Panel(barBack->transform(), "Fill", kCenter, kCenter, {560, 36}, {0, 0}, kGold, "rounded");
    // The fill has the bar's full size and is drawn only in part from one side, so progress
    // changes the fill amount and never the rectangle.
    fill->SetType(Image::Type::Filled);
    fill->SetFillMethod(Image::FillMethod::Horizontal);
    popup->levelFill = fill;
    popup->itemPriceText = Label(u, "Price", "", 42, kTop, kTop, {280, 70}, {-150, -150});
    popup->productionTimeText = Label(u, "Time", "", 42, kTop, kTop, {280, 70}, {150, -150});

    Text* price = nullptr;
    // The two buttons share the row without touching: this one spans x -295 to 105 and the bulk
    // button 130 to 300.
    popup->buyButton = MakeButton(t, "Buy", kBottom, kBottom, {400, 150}, {-95, 30}, kGreen, "", 46, &price);
    popup->upgradePriceText = price;
    Image* coin = Panel(popup->buyButton->transform(), "Coin", {0, 0.5f}, {0, 0.5f}, {60, 60}, {16, 0}, kGold, "coin");
    // The coin lies on the button, so it must let touches through to it.
    coin->SetRaycastTarget(false);
    popup->coinIcon = coin;
    Text* bulk = nullptr;
    popup->bulkButton = MakeButton(t, "Bulk", kBottom, kBottom, {170, 150}, {215, 30}, kBlue, "x1", 44, &bulk);
    popup->bulkText = bulk;
    // Centred 10 units inside the upper right corner, so 60 of its 140 units stick out beyond the
    // panel on both axes.
    popup->closeButton = MakeButton(t, "Close", {1, 1}, kCenter, {140, 140}, {-10, -10}, kRed, "X", 56);
    // The pointer under the popup towards the station, measured from the popup's middle; drawn
    // first, so that it slides out from behind the popup's parts and the manager panel.
    Image* arrow = Panel(t, "Arrow", kCenter, kTop, {60, 40}, {0, 0}, kPanel, "triangle");
    arrow->SetRaycastTarget(false);
    arrow->transform()->SetAsFirstSibling();
    popup->panelArrowTransform = arrow->rectTransform();
    // One floater for each side, both starting behind x 0. Measured from the popup's middle, each
    // spans y 145 to 225, between the stars' top at 141 and the close button's lower edge at 231.
    for (float side : {-1.0f, 1.0f}) {
        // Wide enough for the longest bonus ("Production −25 %") on one line, and out between the
        // close button and the stars.
        Image* f = Panel(t, side < 0 ? "FloaterLeft" : "FloaterRight", kCenter, kCenter, {340, 80}, {0, 185}, {0.2f, 0.2f, 0.25f, 0.9f},
                         "rounded");
        f->SetRaycastTarget(false);
        auto* floater = f->gameObject()->AddComponent<screens::ItemFloater>();
        floater->rect = f->rectTransform();
        floater->bonusText = LabelFill(f->transform(), "Text", "", 34, kGold);
        floater->bonusText->SetWordWrapping(false);
        // Opened, the 340 wide floater spans 210 to 550 from the middle. The popup's edge is at
        // 340, so 210 units show beyond it.
        floater->openAnchoredX = 380 * side;
        f->gameObject()->SetActive(false);
        popup->floaters.emplace_back(floater);
    }
    engine::Ref<screens::ItemLevelPopup> ref(popup);
    popup->buyButton->OnClick.Add([ref] {
        if (ref) ref->BuyButtonClicked();
    });
    // Press and release bracket a hold on the buy button and belong together: without the release
    // handler, UpgradeButtonUp would never follow the UpgradeButtonDown of a press.
    popup->buyButton->OnPress.Add([ref] {
        if (ref) ref->UpgradeButtonDown();
    });
    popup->buyButton->OnRelease.Add([ref] {
        if (ref) ref->UpgradeButtonUp();
    });
    popup->bulkButton->OnClick.Add([ref] {
        if (ref) ref->BulkButtonClicked();
    });
    popup->hireManagerButton->OnClick.Add([ref] {
        if (ref) ref->HireManagerButtonClicked();
    });
    popup->closeButton->OnClick.Add([ref] {
        if (ref) ref->HidePopup();
    });
    // Hidden in two ways, by zero scale and by being inactive. Opening the popup has to undo both,
    // since activating it alone would leave it too small to see.
    root->transform()->SetLocalScale(glm::vec3(0.0f));
    root->gameObject()->SetActive(false);
    hud->itemUpgradePopup = popup;
}

void BuildUpgradeRow(GameObject& root) {
    RectTransform* rt = RectTransform::Require(&root);
    // With the icon ending at x 170 and the buy button starting at 840 - 260 = 580, the texts have
    // 190 to 570 to themselves.
    engine::Place(rt, kTop, kTop, {840, 210}, {0, 0});
    auto* image = root.AddComponent<Image>();
    image->SetColor(kWhite);
    image->SetSprite("rounded");
    auto* row = root.AddComponent<screens::UpgradeItem>();
    Transform* t = root.transform();
    row->iconImage = Panel(t, "Icon", {0, 0.5f}, {0, 0.5f}, {150, 150}, {20, 0}, kGold);
    // A title such as "Floor 12: Premium Croissant" takes two lines: the description starts below them.
    row->upgradeText = Label(t, "Title", "", 36, {0, 1}, {0, 1}, {380, 88}, {190, -16}, kInk, TextAlignment::TopLeft);
    // The title ends 16 + 88 = 104 below the top, and this text runs from 110 to 202, inside the
    // row's height of 210.
    row->descriptionText = Label(t, "Description", "", 28, {0, 1}, {0, 1}, {380, 92}, {190, -110}, kGrey, TextAlignment::TopLeft);
    Text* price = nullptr;
    row->upgradeButton = MakeButton(t, "Buy", {1, 0.5f}, {1, 0.5f}, {240, 150}, {-20, 0}, kGreen, "", 42, &price);
    row->upgradePrice = price;
    Text* reward = nullptr;
    row->rewardedUpgradeButton = MakeButton(t, "Rewarded", {1, 0.5f}, {1, 0.5f}, {200, 150}, {-270, 0}, kBlue, "", 36, &reward);
    row->rewardPrice = reward;
    // Starts hidden, so a row shows only the normal purchase unless this button is switched on.
    row->rewardedUpgradeButton->gameObject()->SetActive(false);
    engine::Ref<screens::UpgradeItem> ref(row);
    row->upgradeButton->OnClick.Add([ref] {
        if (ref) ref->ButtonClicked();
    });
    row->rewardedUpgradeButton->OnClick.Add([ref] {
        if (ref) ref->RewardedButtonClicked();
    });
}

void BuildUpgradePopup(Transform* canvas, screens::MainHud* hud) {
    RectTransform* rt = engine::CreateUIObject("UpgradePopup", canvas);
    engine::Stretch(rt);
    auto* popup = rt->gameObject()->AddComponent<screens::UpgradePopup>();
    Backdrop(rt->transform(), "Backdrop");
    Image* inside = Panel(rt->transform(), "Inside", kCenter, kCenter, {900, 1400}, {0, -60}, kPanel, "rounded");
    popup->insideRect = inside->rectTransform();
    Label(inside->transform(), "Title", "Upgrades", 64, kTop, kTop, {600, 120}, {0, -30});
    // The rows scroll inside the viewport, which cuts them to the panel below the title.
    RectTransform* viewport = Node(inside->transform(), "Viewport", kTop, kTop, {880, 1190}, {0, -160});
    // The height starts at 0 and grows with the rows through fitHeightToContent; the top pivot
    // makes it grow downwards from the viewport's upper edge.
    RectTransform* content = Node(viewport->transform(), "Content", kTop, kTop, {860, 0}, {0, 0});
    auto* list = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    // Five rows of 210 need 10 + 1050 + 80 + 10 = 1150 units and fit the viewport's 1190. A sixth
    // brings it to 1380, so the list scrolls by up to 190.
    list->spacing = 20;
    list->padding.top = 10;
    list->padding.bottom = 10;
    list->childAlignment = engine::VerticalLayoutGroup::Alignment::Center;
    list->fitHeightToContent = true;
    auto* scroll = viewport->gameObject()->AddComponent<engine::ScrollRect>();
    scroll->content = content;
    // The whole panel, including the title and the margins around the viewport, counts as the area
    // for the wheel.
    scroll->wheelArea = inside->rectTransform();
    popup->contentTransform = content->transform();
    // Loaded by name, so the row template has to be registered before the HUD is built.
    popup->upgradeItem = engine::Templates::Load("Screens/UpgradeItem");
    // A child of the panel and not of the viewport, so it neither scrolls with the rows nor gets
    // cut off at the corner.
    popup->closeButton = MakeButton(inside->transform(), "Close", {1, 1}, kCenter, {140, 140}, {-10, -10}, kRed, "X", 56);
    engine::Ref<screens::UpgradePopup> ref(popup);
    popup->closeButton->OnClick.Add([ref] {
        if (ref) ref->HidePopup();
    });
    // Only inactive, with its scale left alone, unlike the item popup.
    rt->gameObject()->SetActive(false);
    hud->upgradesPopup = popup;
}

void BuildConstructionPopup(Transform* canvas, screens::MainHud* hud) {
    RectTransform* rt = engine::CreateUIObject("ConstructionPopup", canvas);
    engine::Stretch(rt);
    auto* popup = rt->gameObject()->AddComponent<screens::ConstructionPopup>();
    Backdrop(rt->transform(), "Backdrop");
    Image* inside = Panel(rt->transform(), "Inside", kCenter, kCenter, {820, 900}, {0, 0}, kPanel, "rounded");
    popup->insideRect = inside->rectTransform();
    Transform* t = inside->transform();
    Label(t, "Title", "Tower Level", 64, kTop, kTop, {700, 120}, {0, -30});
    popup->levelText = Label(t, "Level", "", 56, kTop, kTop, {700, 90}, {0, -170});
    popup->disableText = Label(t, "State", "", 44, kCenter, kCenter, {700, 90}, {0, 20});
    Text* caption = nullptr;
    popup->upgradeButton = MakeButton(t, "NextLevel", kCenter, kCenter, {460, 160}, {0, -140}, kGreen, "", 48, &caption);
    // The button's caption doubles as the price text of the next level.
    popup->nextLevelPriceText = caption;
    popup->closeButton = MakeButton(t, "Close", {1, 1}, kCenter, {140, 140}, {-10, -10}, kRed, "X", 56);
    engine::Ref<screens::ConstructionPopup> ref(popup);
    popup->upgradeButton->OnClick.Add([ref] {
        // The purchase comes first and the markers are checked after it, so they reflect the state
        // it leaves. The HUD is looked up at the time of the click and may be absent, in which
        // case only the purchase runs.
        if (!ref) return;
        ref->NextLevelButtonClicked();
        if (screens::MainHud* h = screens::MainHud::Instance()) h->CheckIndicators();
    });
    popup->closeButton->OnClick.Add([ref] {
        if (ref) ref->HidePopup();
    });
    rt->gameObject()->SetActive(false);
    hud->constructionPopup = popup;
}

// Assembles the HUD on one canvas. The order of the parts sets what covers what, as later siblings
// draw over earlier ones: the markers lie at the bottom, then the wallet and the buttons, then the
// popups, and the click wave on top.
void BuildHud(GameObject& root) {
    // The name comes from SettingsPopup's constant, so the two stay in agreement; do not replace
    // it with a literal.
    root.SetName(screens::SettingsPopup::kParentName);
    engine::Canvas* canvas = screens::MakeReferenceCanvas(root, 0);
    auto* hud = root.AddComponent<screens::MainHud>();
    // Set before the popups are built, because BuildItemLevelPopup copies it.
    hud->UICanvas = canvas;
    hud->canvasRT = RectTransform::Require(&root);
    hud->_upgradeIndicatorTemplate = engine::Templates::Load("Screens/UpgradeIndicator");
    hud->_floatingTextTemplate = engine::Templates::Load("Screens/FloatingText");
    Transform* t = root.transform();

    // The wallet, just below the band the banner and the notch take.
    Image* bar = Panel(t, "MoneyBar", kTop, kTop, {560, 130}, {0, -screens::kBannerBand}, {0.1f, 0.1f, 0.15f, 0.7f}, "rounded");
    // Touches on the wallet pass through, as nothing in it can be pressed.
    bar->SetRaycastTarget(false);
    Image* coin = Panel(bar->transform(), "Coin", {0, 0.5f}, {0, 0.5f}, {96, 96}, {18, 0}, kGold, "coin");
    coin->SetRaycastTarget(false);
    hud->coinIcon = coin;
    hud->moneyText = Label(bar->transform(), "Money", "0", 68, {0, 0.5f}, {0, 0.5f}, {420, 120}, {130, 0}, kWhite, TextAlignment::Left);
    Text* warning = Label(t, "Warning", "", 52, kCenter, kCenter, {900, 120}, {0, 420}, kRed);
    warning->gameObject()->SetActive(false);
    hud->warningText = warning;

    // The buttons, within thumb reach along the bottom; the row moves up when a banner shows.
    RectTransform* row = Node(t, "Buttons", kBottom, kBottom, {940, 200}, {0, screens::MainHud::kUpgradesButtonY});
    hud->upgradesButtonRect = row;
    // Centres 230 apart with buttons 200 wide leave gaps of 30. The outer edges lie at 445 from
    // the middle, inside the row's half width of 470.
    const float xs[] = {-345, -115, 115, 345};
    hud->mapButton = MakeButton(row->transform(), "Map", kCenter, kCenter, {200, 200}, {xs[0], 0}, kBlue, "Map");
    hud->upgradesButton = MakeButton(row->transform(), "Upgrades", kCenter, kCenter, {200, 200}, {xs[1], 0}, kGreen, "Upgrades", 38);
    hud->boostersButton = MakeButton(row->transform(), "Boosters", kCenter, kCenter, {200, 200}, {xs[2], 0}, kGold, "Boosters", 38);
    hud->settingsButton = MakeButton(row->transform(), "Settings", kCenter, kCenter, {200, 200}, {xs[3], 0}, kGrey, "Settings", 38);
    for (auto* button : {hud->upgradesButton.Get(), hud->mapButton.Get()}) {
        GameObject* marker = engine::Instantiate(hud->_upgradeIndicatorTemplate, button->transform());
        auto* indicator = marker->GetComponent<screens::UpgradeIndicator>();
        // Overrides the template's placement: the badge is centred 20 units inside the button's
        // upper right corner, so 16 of its 72 units stick out on both axes.
        engine::Place(indicator->_rectTransform.Get(), {1, 1}, kCenter, {72, 72}, {-20, -20});
        indicator->parentCanvas = canvas;
        // The HUD's two markers pulse their mark (the stations' many markers stay still).
        if (marker->childCount() > 0) {
            // The first child is the exclamation mark, so the mark pulses and the badge itself
            // does not.
            auto* pulse = marker->child(0)->AddComponent<screens::SimpleScale>();
            pulse->_scaleMag = 0.1f;
            pulse->_scaleFreq = 6;
            pulse->_scaleOffset = 1;
        }
        // Both markers start hidden and are kept in the HUD's fields, so they can be switched on
        // later.
        marker->SetActive(false);
        (button == hud->upgradesButton.Get() ? hud->upgradesIndicator : hud->mapIndicator) = indicator;
    }

    // The markers over stations go on a layer of their own, under the popups.
    RectTransform* markers = engine::CreateUIObject("Markers", t);
    engine::Stretch(markers);
    // ... and under the wallet bar and the buttons: they mark the world, which the HUD covers.
    markers->transform()->SetAsFirstSibling();
    hud->markerLayer = markers->transform();
    // Built after the wallet and the buttons so that open popups cover them.
    BuildItemLevelPopup(t, hud);
    BuildUpgradePopup(t, hud);
    BuildConstructionPopup(t, hud);

    Image* wave = Panel(t, "ClickWave", {0, 0}, kCenter, {170, 170}, {0, 0}, kWhite, "ring");
    // The wave is the topmost part of the HUD, so it must let every touch through to what lies
    // below. Its zero scale keeps it unseen until it is played.
    wave->SetRaycastTarget(false);
    wave->transform()->SetLocalScale(glm::vec3(0.0f));
    auto* clickWave = wave->gameObject()->AddComponent<screens::ClickWave>();
    clickWave->parentCanvas = canvas;
    clickWave->rect = wave->rectTransform();
    clickWave->image = wave;
    hud->clickWave = clickWave;

    engine::Ref<screens::MainHud> ref(hud);
    hud->upgradesButton->OnClick.Add([ref] {
        if (ref) ref->UpgradesButtonClicked();
    });
    hud->boostersButton->OnClick.Add([ref] {
        if (ref) ref->BoostersButtonClicked();
    });
    hud->settingsButton->OnClick.Add([ref] {
        if (ref) ref->OnSettingsButtonClicked();
    });
    hud->mapButton->OnClick.Add([ref] {
        if (ref) ref->MapButtonClicked();
    });
}

// World-space canvases on the tower: 100 canvas units to a world unit.
constexpr float kWorldCanvasScale = 0.01f;

// `size` is in canvas units and `at` in the parent's units: {900, 300} becomes 9 by 3 world units
// at the scale of 0.01.
engine::Canvas* WorldCanvas(Transform* parent, std::string name, vec2 size, glm::vec3 at, bool takesTouches) {
    GameObject* go = engine::GameObject::Create(std::move(name), parent);
    RectTransform* rt = RectTransform::Require(go);
    rt->SetSizeDelta(size);
    auto* canvas = go->AddComponent<engine::Canvas>();
    canvas->SetRenderMode(engine::RenderMode::WorldSpace);
    // Only a canvas with buttons gets a receiver; the floor's label goes without one.
    if (takesTouches) go->AddComponent<engine::TouchReceiver>();
    go->transform()->SetLocalPosition(at);
    go->transform()->SetLocalScale(glm::vec3(kWorldCanvasScale));
    return canvas;
}

}  // namespace

void AddFloorPurchaseCanvas(GameObject& slot) {
    engine::Canvas* canvas = WorldCanvas(slot.transform(), "FloorPurchaseCanvas", {900, 300}, {4.5f, 1.5f, -1.0f}, true);
    auto* panel = canvas->gameObject()->AddComponent<screens::FloorPurchaseCanvas>();
    // The slot must carry its Floor component before this call, or the panel has no floor to refer
    // to.
    panel->_parentFloor = slot.GetComponent<Floor>();
    Transform* t = canvas->transform();
    Text* caption = nullptr;
    panel->_initialPurchaseButton = MakeButton(t, "BuyFloor", kCenter, kCenter, {420, 200}, {0, 0}, kGreen, "", 52, &caption);
    panel->_purchaseButtonText = caption;
    // The cards with the price line over them, all within the slot: under them stands the label of
    // the top floor, over them (at the top of the scroll range) the wallet bar.
    RectTransform* cards = Node(t, "Cards", kCenter, kCenter, {900, 250}, {0, -18});
    // The left card is added first, so it is the first entry of _floorCards. The cards span x -440
    // to -20 and 20 to 440, inside the canvas's 900.
    for (float x : {-230.0f, 230.0f}) {
        Image* cardImage = Panel(cards->transform(), "Card", kCenter, kCenter, {420, 250}, {x, 0}, kPanel, "rounded");
        auto* card = cardImage->gameObject()->AddComponent<screens::FloorSelectionCard>();
        card->_shopIcon = Panel(cardImage->transform(), "Icon", {0, 0.5f}, {0, 0.5f}, {100, 100}, {20, 38}, kGold);
        card->_title = Label(cardImage->transform(), "Title", "", 38, {1, 0.5f}, {1, 0.5f}, {270, 120}, {-10, 40});
        card->_buildButton = MakeButton(cardImage->transform(), "Build", kBottom, kBottom, {380, 100}, {0, 10}, kGreen, "Build", 44);
        panel->_floorCards.emplace_back(card);
    }
    Image* priceBack = Panel(cards->transform(), "PriceBack", kTop, kBottom, {260, 46}, {0, 4}, {0.1f, 0.1f, 0.15f, 0.75f}, "rounded");
    priceBack->SetRaycastTarget(false);
    panel->_bottomPriceText = LabelFill(priceBack->transform(), "Price", "", 36, kWhite);
    // The cards start inactive and at zero scale, which leaves just the purchase button to be
    // seen; showing them takes both activation and a scale.
    cards->transform()->SetLocalScale(glm::vec3(0.0f));
    cards->gameObject()->SetActive(false);
    panel->_selectionParent = cards;
    engine::Ref<screens::FloorPurchaseCanvas> ref(panel);
    panel->_initialPurchaseButton->OnClick.Add([ref] {
        if (ref) ref->OnInitialPurchaseClicked();
    });
}

void AddFloorLabel(engine::Transform* floor, idle::PlayField* field) {
    // On the back wall between the markers over the two supply stations (x 2 and 6), so that it
    // stays whole in the narrowest view and nothing covers it.
    engine::Canvas* canvas = WorldCanvas(floor, "FloorLabel", {330, 124}, {4.0f, 2.36f, -1.0f}, false);
    Transform* t = canvas->transform();
    Image* back = Panel(t, "Back", kCenter, kCenter, {330, 124}, {0, 0}, {0.1f, 0.1f, 0.15f, 0.75f}, "rounded");
    back->SetRaycastTarget(false);
    auto* label = canvas->gameObject()->AddComponent<screens::FloorUI>();
    // The number takes x 10 to 100 and the texts start at 100. The level ends at 236, just before
    // the bar, which spans 238 to 318 of the label's 330.
    label->floorNumberText = Label(t, "Number", "", 64, {0, 0.5f}, {0, 0.5f}, {90, 120}, {10, 0}, kGold);
    label->shopNameText = Label(t, "Shop", "", 30, {0, 1}, {0, 1}, {222, 56}, {100, -8}, kWhite, TextAlignment::Left);
    label->levelText = Label(t, "Level", "", 28, {0, 0}, {0, 0}, {136, 50}, {100, 14}, kWhite, TextAlignment::Left);
    Image* barBack = Panel(t, "Bar", {1, 0}, {1, 0}, {80, 24}, {-12, 26}, kGrey);
    barBack->SetRaycastTarget(false);
    Image* fill = Panel(barBack->transform(), "Fill", kCenter, kCenter, {80, 24}, {0, 0}, kGreen);
    fill->SetType(Image::Type::Filled);
    fill->SetRaycastTarget(false);
    label->levelFillImage = fill;
    // Without a play field the label is still built, but nothing is linked to it and its texts
    // stay as they are here.
    if (field) field->floorUI = label;
}

void RegisterScreenTemplates() {
    // The first three come before "HUD" because its builders load them by these exact names. A
    // renamed template must be renamed in the matching Load call as well.
    engine::Templates::Register(engine::MakePrefab("Screens/UpgradeIndicator", BuildUpgradeIndicator));
    engine::Templates::Register(engine::MakePrefab("Screens/FloatingText", BuildFloatingText));
    engine::Templates::Register(engine::MakePrefab("Screens/UpgradeItem", BuildUpgradeRow));
    engine::Templates::Register(engine::MakePrefab(screens::SettingsPopup::kTemplateName, BuildSettingsPopup));
    engine::Templates::Register(engine::MakePrefab("HUD", BuildHud));
}

}  // namespace content
