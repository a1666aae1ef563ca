#pragma once
// The autoplayer's hands on a game with screens: every choice is carried out as a player does
// it. A product level: the camera to the station's floor, a tap at the station (the popup opens)
// and the popup's buy button. A manager: the same popup's hire button once its panel is out. A
// floor: the camera to the construction slot, "Buy Floor", then the chosen card once the cards
// have come up. An upgrade: the HUD's upgrades button, the row's buy button, the popup closed. A
// tip: a tap where it lies. The next player level: the map button and "Next Level". A booster:
// the HUD's boosters button and the offer's row.
#include "sim/Autoplayer.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace idle {
class GridObjectSupply;
}

namespace content {

class ScreenHands final : public IPlayerHands {
public:
    bool BuyProductLevel(idle::ProductContainer& line, int zoneIndex) override;
    bool HireManager(idle::PlayField& field) override;
    bool BuyNextFloor(Tower& tower, int offerIndex) override;
    bool BuyUpgrade(idle::PlayField& field, const ProceduralUpgrade& upgrade) override;
    bool TapTip(idle::SimpleCollectible& tip) override;
    bool RaisePlayerLevel() override;
    bool Busy() const override { return _step != Step::Idle; }
    void Frame() override;
    void EndRound() override;
    // The HUD's boosters button, then the offer's row button.
    bool UseBooster(BoosterService& service, const BoosterUpgrade& offer) override;

    // Presses that missed their target (a tap that opened nothing, a button that was off).
    int Misses() const { return _misses; }

private:
    enum class Step { Idle, WaitCards, WaitFloor, WaitManagerPanel };

    // Brings the camera to `worldY` at once and returns the screen point of `world`.
    glm::vec2 Look(float worldY, const glm::vec3& world);
    idle::GridObjectSupply* OpenPopupAt(idle::PlayField& field, int zoneIndex);
    bool Miss();

    Step _step = Step::Idle;
    int _offer = 0;
    int _floorsBefore = 0;
    int _framesWaited = 0;
    int _misses = 0;
};

}  // namespace content
