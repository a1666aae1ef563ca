// The boosters' templates: the boosters popup with its row, the HUD's income boost button, and the
// stand-in rewarded video's countdown panel.
#include <string>

#include "content/ContentTemplates.h"
#include "content/UiParts.h"
#include "engine/Color.h"
#include "engine/GameObject.h"
#include "engine/Prefab.h"
#include "engine/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIBuild.h"
#include "engine/ui/VerticalLayoutGroup.h"
#include "screens/BoosterButtons.h"
#include "screens/BoosterPopup.h"
#include "sdk/RewardedVideoStandIn.h"

namespace content {
namespace {

using engine::Color;
using engine::GameObject;
using engine::RectTransform;

constexpr int kVideoSortingOrder = 3000;  // a video covers everything, popups included
constexpr int kPopupSortingOrder = 500;   // over the HUD
// What counts is the order of the three values, not their size: the HUD at 100 lies under a popup
// at 500, and both lie under a video at 3000.
constexpr int kHudSortingOrder = 100;

// Builds the panel and hands its component the two parts that matter while it runs, the countdown
// text and the close button. The title and the hint are fixed text and are not kept.
void BuildRewardedVideoPanel(GameObject& root) {
    MakeRootCanvas(root, kVideoSortingOrder);
    auto* panel = root.AddComponent<kavo::RewardedVideoPanel>();
    // The whole screen, as a video takes it: touches go nowhere else.
    engine::Image* screen = AddImage(root.transform(), "Screen", Color{0.05f, 0.05f, 0.08f, 0.96f});
    engine::Stretch(screen->rectTransform());
    engine::Text* title = AddLabel(root.transform(), "Title", "Rewarded video", 64, Color{0.95f, 0.95f, 0.98f, 1});
    // The three lines are stacked around the screen's centre with gaps of 40: the title covers 110
    // to 210, the countdown -70 to 70 and the hint -170 to -110. Changing one height means
    // shifting its neighbours.
    engine::Place(title->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 100}, {0, 160});
    engine::Text* countdown = AddLabel(root.transform(), "Countdown", "", 96, Color{0.98f, 0.78f, 0.25f, 1});
    engine::Place(countdown->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 140}, {0, 0});
    panel->_countdownText = countdown;
    engine::Text* hint = AddLabel(root.transform(), "Hint", "Closing now gives no reward", 36, Color{0.7f, 0.7f, 0.75f, 1});
    engine::Place(hint->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {900, 60}, {0, -140});
    engine::Image* close = AddImage(root.transform(), "CloseButton", Color{0.35f, 0.35f, 0.4f, 1});
    // Measured from the top right corner, so the button stays 40 in from both edges whatever the
    // screen's shape.
    engine::Place(close->rectTransform(), {1, 1}, {1, 1}, {120, 120}, {-40, -40});
    engine::Text* cross = AddLabel(close->transform(), "Label", "X", 64, engine::Colors::White);
    engine::Stretch(cross->rectTransform());
    panel->_closeButton = close->gameObject()->AddComponent<engine::Button>();
}

// Makes a coloured face with a stretched caption and puts the Button on the face's own object. The
// face is not placed: callers reach its Image through the returned button and do that themselves.
// The caption's child must keep the name "Label", which BuildBoosterItem searches for.
engine::Button* AddButton(engine::Transform* parent, std::string name, std::string caption, Color color) {
    engine::Image* face = AddImage(parent, std::move(name), color);
    engine::Text* label = AddLabel(face->transform(), "Label", std::move(caption), 40, engine::Colors::White);
    engine::Stretch(label->rectTransform());
    return face->gameObject()->AddComponent<engine::Button>();
}

// Builds one row of the popup's list, 900 by 200, and stores each changing part in the
// BoosterItem. The texts start empty, since the template belongs to no particular booster. The
// offsets below assume this row size.
void BuildBoosterItem(GameObject& root) {
    RectTransform* rt = RectTransform::Require(&root);
    rt->SetSizeDelta({900, 200});
    auto* row = root.AddComponent<BoosterItem>();
    engine::Image* back = AddImage(root.transform(), "Background", Color{1, 1, 1, 1});
    engine::Stretch(back->rectTransform());
    engine::Image* icon = AddImage(root.transform(), "Icon", Color{0.98f, 0.78f, 0.25f, 1});
    // A 150 icon in a 200 row leaves 25 above, below and to the left. It ends at 175, and the
    // texts begin at 200.
    engine::Place(icon->rectTransform(), {0, 0.5f}, {0, 0.5f}, {150, 150}, {25, 0});
    row->iconImage = icon;
    engine::Text* title = AddLabel(root.transform(), "Title", "", 44, Color{0.2f, 0.2f, 0.25f, 1});
    // The title takes 15 to 85 from the top and the description carries on from 85 to 165, so a
    // taller title has to push the description down.
    engine::Place(title->rectTransform(), {0, 1}, {0, 1}, {440, 70}, {200, -15});
    row->upgradeText = title;
    engine::Text* description = AddLabel(root.transform(), "Description", "", 30, Color{0.35f, 0.35f, 0.4f, 1});
    engine::Place(description->rectTransform(), {0, 1}, {0, 1}, {440, 80}, {200, -85});
    row->descriptionText = description;
    engine::Text* warning = AddLabel(root.transform(), "Warning", "", 26, Color{0.85f, 0.3f, 0.25f, 1});
    // Sits under the buy button: the warning covers 5 to 45 from the row's bottom, and the button,
    // 110 high and raised by 15 from the middle, covers 60 to 170.
    engine::Place(warning->rectTransform(), {1, 0}, {1, 0}, {260, 40}, {-20, 5});
    row->_warningText = warning;
    engine::Button* buy = AddButton(root.transform(), "BuyButton", "", Color{0.2f, 0.65f, 0.35f, 1});
    engine::Place(buy->gameObject()->GetComponent<engine::Image>()->rectTransform(), {1, 0.5f}, {1, 0.5f}, {240, 110}, {-30, 15});
    row->upgradeButton = buy;
    // The price is the button's own caption, which is why the button was made with an empty one.
    // The name has to match the child made in AddButton, as the result of Find is used straight
    // away.
    engine::Text* price = buy->gameObject()->transform()->Find("Label")->gameObject()->GetComponent<engine::Text>();
    row->upgradePrice = price;
    engine::Image* priceIcon = AddImage(buy->transform(), "PriceIcon", Color{0.98f, 0.85f, 0.3f, 1});
    engine::Place(priceIcon->rectTransform(), {0, 0.5f}, {0, 0.5f}, {50, 50}, {10, 0});
    row->_priceIcon = priceIcon;
    engine::Image* fill = AddImage(root.transform(), "Fill", Color{0.98f, 0.78f, 0.25f, 0.6f});
    // A strip 10 high along the row's bottom edge, over its full width.
    engine::Place(fill->rectTransform(), {0, 0}, {0, 0}, {900, 10}, {0, 0});
    fill->SetType(engine::Image::Type::Filled);
    fill->SetFillMethod(engine::Image::FillMethod::Horizontal);
    // Starts empty, so a fresh row shows no progress until an amount is set.
    fill->SetFillAmount(0);
    row->_fillImage = fill;
}

// Splits the popup in two: the root carries the canvas and the BoosterPopup, and everything
// visible hangs under the "Panel" child, which can be switched off without switching off the
// component that has to open it.
void BuildBoosterPopup(GameObject& root) {
    MakeRootCanvas(root, kPopupSortingOrder);
    auto* popup = root.AddComponent<BoosterPopup>();
    RectTransform* panelRoot = engine::CreateUIObject("Panel", root.transform());
    engine::Stretch(panelRoot);
    popup->_panelObject = panelRoot->gameObject();
    engine::Image* cover = AddImage(panelRoot->transform(), "Cover", Color{0, 0, 0, 0.6f});
    engine::Stretch(cover->rectTransform());
    engine::Image* inside = AddImage(panelRoot->transform(), "Inside", Color{0.98f, 0.96f, 0.92f, 1});
    engine::Place(inside->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {960, 1300}, {0, 0});
    popup->insideRect = inside->rectTransform();
    engine::Text* title = AddLabel(inside->transform(), "Title", "Boosters", 64, Color{0.2f, 0.2f, 0.25f, 1});
    engine::Place(title->rectTransform(), {0.5f, 1}, {0.5f, 1}, {800, 100}, {0, -30});
    RectTransform* content = engine::CreateUIObject("Content", inside->transform());
    // The list starts 150 below the top of the 1300 high box, under the title that ends at 130,
    // and its 1100 leave 50 free at the bottom.
    engine::Place(content, {0.5f, 1}, {0.5f, 1}, {900, 1100}, {0, -150});
    auto* list = content->gameObject()->AddComponent<engine::VerticalLayoutGroup>();
    // With rows of 200 and a spacing of 20, five rows take 5 * 200 + 4 * 20 = 1080 and fit in the
    // 1100; a sixth would need 1300.
    list->spacing = 20;
    list->childAlignment = engine::VerticalLayoutGroup::Alignment::Center;
    popup->contentTransform = content->transform();
    engine::Button* close = AddButton(inside->transform(), "CloseButton", "X", Color{0.6f, 0.6f, 0.64f, 1});
    engine::Place(close->gameObject()->GetComponent<engine::Image>()->rectTransform(), {1, 1}, {1, 1}, {100, 100}, {-20, -20});
    popup->_closeButton = close;
    // The template of a row, not a row: the list is left empty here. "BoosterItem" must be
    // registered before this builder runs.
    popup->upgradeItem = engine::Templates::Load("BoosterItem");
    // Closed at first. Only the panel is switched off; the root and its BoosterPopup stay active.
    panelRoot->gameObject()->SetActive(false);
}

// The component sits on the button's face and not on the canvas root, next to the Button it uses,
// and gets the fill, the three texts and the icon as fields.
void BuildIncomeBoostCanvas(GameObject& root) {
    MakeRootCanvas(root, kHudSortingOrder);
    engine::Image* face = AddImage(root.transform(), "IncomeBoostButton", Color{0.25f, 0.45f, 0.8f, 1});
    // Under the right end of the wallet bar, clear of it on a 9:16 phone.
    engine::Place(face->rectTransform(), {1, 1}, {1, 1}, {280, 160}, {-24, -330});
    auto* boost = face->gameObject()->AddComponent<IncomeBoostButton>();
    boost->_button = face->gameObject()->AddComponent<engine::Button>();
    engine::Image* fill = AddImage(face->transform(), "Fill", Color{0.98f, 0.78f, 0.25f, 0.5f});
    // The fill covers the whole face at half opacity, so the button's colour still shows through
    // as it grows.
    engine::Stretch(fill->rectTransform());
    fill->SetType(engine::Image::Type::Filled);
    fill->SetFillMethod(engine::Image::FillMethod::Horizontal);
    fill->SetFillAmount(0);
    // The fill lies over the entire button, so it must let touches through to the face beneath.
    fill->SetRaycastTarget(false);
    boost->_fill = fill;
    // A title on one line ("Double income"), a description on two and the time left.
    engine::Text* main = AddLabel(face->transform(), "Main", "Boost", 30, engine::Colors::White);
    // In the 160 high face, measured from the bottom, the timer takes 6 to 46, the description 56
    // to 108 and the title 110 to 154. Only 2 separate title and description, so neither can grow
    // without moving the other.
    engine::Place(main->rectTransform(), {0.5f, 1}, {0.5f, 1}, {270, 44}, {0, -6});
    // Without wrapping a long title stays on its line instead of breaking into the description
    // right below.
    main->SetWordWrapping(false);
    boost->_mainText = main;
    engine::Text* sub = AddLabel(face->transform(), "Sub", "Boosters", 19, engine::Colors::White);
    engine::Place(sub->rectTransform(), {0.5f, 0.5f}, {0.5f, 0.5f}, {266, 52}, {0, 2});
    boost->_subText = sub;
    engine::Text* timer = AddLabel(face->transform(), "Timer", "", 28, engine::Colors::White);
    engine::Place(timer->rectTransform(), {0.5f, 0}, {0.5f, 0}, {270, 40}, {0, 6});
    boost->_timerText = timer;
    engine::Image* rewarded = AddImage(face->transform(), "RewardedIcon", Color{0.9f, 0.3f, 0.5f, 1});
    engine::Place(rewarded->rectTransform(), {0, 1}, {0.5f, 0.5f}, {40, 40}, {0, 0});
    // Same reason as for the fill: a touch on the icon should count as a touch on the button.
    rewarded->SetRaycastTarget(false);
    boost->_rewardedIcon = rewarded;
    // Hidden until needed. The reference is stored in the component beforehand, so the icon can be
    // shown later without searching for an inactive object.
    rewarded->gameObject()->SetActive(false);
}

}  // namespace

// The row is registered before the popup because BuildBoosterPopup loads it by name. The strings
// are the keys under which other code loads these templates, so renaming one means changing its
// users as well.
void RegisterBoosterTemplates() {
    engine::Templates::Register(engine::MakePrefab("RewardedVideoPanel", BuildRewardedVideoPanel));
    engine::Templates::Register(engine::MakePrefab("BoosterItem", BuildBoosterItem));
    engine::Templates::Register(engine::MakePrefab("BoosterPopup", BuildBoosterPopup));
    engine::Templates::Register(engine::MakePrefab("IncomeBoostCanvas", BuildIncomeBoostCanvas));
}

}  // namespace content
