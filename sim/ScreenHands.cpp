/*
 * Carries out the autoplayer's choices through the camera, taps and buttons of the game's screens.
 * Most actions finish within their call and judge success by the game's state afterwards, such as
 * a higher level or a shorter upgrade list. Buying a floor takes several frames: BuyNextFloor
 * presses the first button and sets a step, and Frame carries it on until the step is Idle again.
 * The upgrade list stays open between purchases until EndRound closes it.
 */
#include "sim/ScreenHands.h"

#include "game/BoosterService.h"
#include "screens/BoosterPopup.h"

#include "economy/ShopUpgrade.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/physics/Collider.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "game/Floor.h"
#include "game/GameManager.h"
#include "game/Lazy.h"
#include "game/Player.h"
#include "game/Tower.h"
#include "idle/PlayField.h"
#include "idle/ProductContainer.h"
#include "idle/SimpleCollectible.h"
#include "idle/template/GridObjectSupply.h"
#include "screens/FloorPanels.h"
#include "screens/ItemLevelPopup.h"
#include "screens/MainHud.h"
#include "screens/UpgradePopup.h"

namespace content {
namespace {

// How long a panel may take to answer a press before the hands give up on it (2 s at 60 fps).
constexpr int kPatienceFrames = 120;

screens::MainHud* Hud() { return screens::MainHud::Instance(); }

bool Press(engine::Button* button) { return button && button->Click(); }

Tower* CurrentTower() {
    GameManager* gm = Lazy::gameManager;
    return gm ? gm->currentTower.Get() : nullptr;
}

}  // namespace

// Returns false so that a failing action can count the miss and report failure in one statement.
bool ScreenHands::Miss() {
    ++_misses;

    return false;
}

// The camera has to be moved and snapped before the projection, because a screen point is valid
// just for the camera position it was computed with.
glm::vec2 ScreenHands::Look(float worldY, const glm::vec3& world) {
    Player* player = Player::Instance();
    player->SetCameraHeight(worldY);
    player->SnapCamera();
    const engine::Camera* camera = player->gameCamera.Get();
    const glm::vec3 screen = camera ? camera->WorldToScreenPoint(world) : glm::vec3(0.0f);
    return {screen.x, screen.y};
}

// Returns the station only if its popup is showing at the end, and null otherwise. It doesn't
// count a miss itself; the callers do that, so one failed action is counted once.
idle::GridObjectSupply* ScreenHands::OpenPopupAt(idle::PlayField& field, int zoneIndex) {
    screens::MainHud* hud = Hud();
    screens::ItemLevelPopup* popup = hud ? hud->itemUpgradePopup.Get() : nullptr;
    if (!popup) return nullptr;
    idle::GridObjectSupply* station = nullptr;
    for (const auto& go : field.GridObjects())
        if (auto* s = engine::ComponentAs<idle::GridObjectSupply>(go.Get()); s && s->index == zoneIndex) station = s;
    if (!station) return nullptr;
    // Already open for this station, as after an earlier purchase there: no camera move or tap is
    // needed.
    if (popup->IsShowing() && popup->Station() == station) return station;
    // The popup of another station would be in the way of the tap: put it away first.
    if (popup->IsShowing()) Press(popup->closeButton.Get());
    // The tap aims at the middle of the collider, which may lie away from the object's origin. The
    // origin serves when there is no box.
    const auto* box = station->gameObject()->GetComponent<engine::BoxCollider>();
    const glm::vec3 at = station->transform()->TransformPoint(box ? box->center() : glm::vec3(0.0f));
    Player::Instance()->Tap(Look(at.y, at));
    // The tap may have hit something else or nothing, so the popup is asked which station it
    // shows.
    return popup->IsShowing() && popup->Station() == station ? station : nullptr;
}

bool ScreenHands::BuyProductLevel(idle::ProductContainer& line, int zoneIndex) {
    Tower* tower = CurrentTower();
    Floor* floor = tower ? tower->GetFloor(line.FloorIndex()) : nullptr;
    idle::PlayField* field = floor ? floor->Playfield() : nullptr;
    if (!field || !OpenPopupAt(*field, zoneIndex)) return Miss();
    screens::ItemLevelPopup& popup = *Hud()->itemUpgradePopup;
    // One level a press: the autoplayer weighs each level on its own.
    for (int i = 0; i < 3 && popup.Bulk() != screens::BulkMode::One; ++i) Press(popup.bulkButton.Get());
    const int before = line.Level();
    if (!Press(popup.buyButton.Get())) return Miss();
    // A press that went through but raised no level returns false without counting as a miss.
    return line.Level() > before;
}

bool ScreenHands::HireManager(idle::PlayField& field) {
    // The hire button is reached through the popup of the station with index 0.
    if (!OpenPopupAt(field, 0)) return Miss();
    screens::ItemLevelPopup& popup = *Hud()->itemUpgradePopup;
    if (!Press(popup.hireManagerButton.Get())) return Miss();
    return field.HasManager();
}

// True means that the purchase has begun, not that the floor exists. Busy() stays true until Frame
// has seen the new floor or given up.
bool ScreenHands::BuyNextFloor(Tower& tower, int offerIndex) {
    screens::FloorPurchaseCanvas* panel = screens::MainHud::PurchaseCanvas();
    Floor* slot = tower.EmptyFloor();
    if (!panel || !slot) return Miss();
    const glm::vec3 at = slot->transform()->position();
    Look(at.y + 1.5f, at);
    // Noted before the press, so that a floor added by the press itself is still seen as growth.
    _floorsBefore = tower.FloorCount();
    _offer = offerIndex;
    _framesWaited = 0;
    if (!Press(panel->_initialPurchaseButton.Get())) return Miss();
    // With fewer than two offers there is no card to choose, so the wait goes straight to the
    // floor.
    _step = panel->CurrentOffers().size() < 2 ? Step::WaitFloor : Step::WaitCards;
    return true;
}

void ScreenHands::Frame() {
    Tower* tower = CurrentTower();
    screens::FloorPurchaseCanvas* panel = screens::MainHud::PurchaseCanvas();
    // The counter starts at BuyNextFloor and isn't reset between the steps, so cards and floor
    // together have 120 frames. Running out counts as a miss only while a purchase is under way.
    if (!tower || !panel || ++_framesWaited > kPatienceFrames) {
        if (_step != Step::Idle) Miss();
        _step = Step::Idle;
        return;
    }
    switch (_step) {
        case Step::WaitCards: {
            // The card panel is still growing to full size; try again next frame.
            if (!panel->CardsShown() || panel->_selectionParent->transform()->localScale().x < 1.0f) return;
            const auto& cards = panel->_floorCards;
            // An offer index outside the cards, a negative one included since the cast makes it
            // huge, falls back to the first card. The check below covers an empty list.
            const std::size_t i = static_cast<std::size_t>(_offer) < cards.size() ? static_cast<std::size_t>(_offer) : 0;
            if (i >= cards.size() || !cards[i] || !Press(cards[i]->BuildButton())) {
                Miss();
                _step = Step::Idle;
                return;
            }
            _step = Step::WaitFloor;
            return;
        }
        case Step::WaitFloor:
            if (tower->FloorCount() > _floorsBefore) _step = Step::Idle;
            return;
        default: _step = Step::Idle;
    }
}

bool ScreenHands::BuyUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade) {
    screens::MainHud* hud = Hud();
    screens::UpgradePopup* list = hud ? hud->upgradesPopup.Get() : nullptr;
    if (!list) return Miss();
    if (!list->IsOpen() && !Press(hud->upgradesButton.Get())) return Miss();
    for (const auto& row : list->upgradeItems) {
        // Rows are matched by the address of the upgrade, so `upgrade` must be the very object the
        // list shows.
        if (!row || row->Upgrade() != &upgrade) continue;
        const std::size_t before = field.AvailableUpgrades().size();
        if (!Press(row->upgradeButton.Get())) return Miss();
        // A bought upgrade leaves the available ones, so a shorter list proves the purchase.
        return field.AvailableUpgrades().size() < before;
    }
    return Miss();
}

bool ScreenHands::TapTip(idle::SimpleCollectible& tip) {
    const auto* sphere = dynamic_cast<const engine::SphereCollider*>(tip.Collider());
    const glm::vec3 at = tip.transform()->TransformPoint(sphere ? sphere->center() : glm::vec3(0.0f));
    // Success is what the tap reports as collected; a tap that collects nothing isn't counted as a
    // miss.
    return Player::Instance()->Tap(Look(at.y, at)).collectedTip;
}

bool ScreenHands::RaisePlayerLevel() {
    screens::MainHud* hud = Hud();
    screens::ConstructionPopup* popup = hud ? hud->constructionPopup.Get() : nullptr;
    // Asked before anything is opened, so having no level to take costs no presses and is no miss.
    if (!popup || !popup->CheckNextLevelAvailable()) return false;
    Press(hud->mapButton.Get());
    const bool raised = Press(popup->upgradeButton.Get());
    Press(popup->closeButton.Get());
    return raised;
}

// Closes the popups that would otherwise stay over the tower.
void ScreenHands::EndRound() {
    screens::MainHud* hud = Hud();
    if (!hud) return;
    if (hud->upgradesPopup && hud->upgradesPopup->IsOpen()) Press(hud->upgradesPopup->closeButton.Get());
    if (auto* boosters = dynamic_cast<BoosterPopup*>(hud->boostersPopup.Get()); boosters && boosters->IsShown())
        Press(boosters->_closeButton.Get());
}

bool ScreenHands::UseBooster(BoosterService& service, const BoosterUpgrade& offer) {
    screens::MainHud* hud = Hud();
    auto* popup = hud ? dynamic_cast<BoosterPopup*>(hud->boostersPopup.Get()) : nullptr;
    if (!popup) return Miss();
    if (!popup->IsShown() && !Press(hud->boostersButton.Get())) return Miss();
    for (const auto& row : popup->Items()) {
        if (!row || row->id != offer.Id()) continue;
        // What the row shows now (it looks again only once a second on its own).
        row->CheckUpgradeButtonInteractibility();
        const bool pressed = Press(row->upgradeButton.Get());
        // Closed again at once: its cover would take the taps meant for the stations.
        Press(popup->_closeButton.Get());
        if (!pressed) return Miss();
        // For a rewarded offer the press is enough. Other offers must have an active booster right
        // after it.
        return offer.rewarded || service.ActiveBooster(offer.Id()) != nullptr;
    }
    // No row for this offer: the popup is closed here too, before the miss is counted.
    Press(popup->_closeButton.Get());
    return Miss();
}

}  // namespace content
