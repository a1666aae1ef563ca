#pragma once
// One floor of the tower: a scene object carrying the floor's play field, its bounding box, the
// shutter and roof of the unlock animation and the purchase panel. The construction slot on top of
// the tower is a Floor too, whose panel offers the next floor.
#include <functional>
#include <memory>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"

class FloorConfig;
using FloorConfigPtr = std::shared_ptr<const FloorConfig>;

namespace engine {
class Transform;
class ParticleSystem;
}  // namespace engine
namespace idle {
class PlayField;
}

class Floor : public engine::Behaviour {
public:
    // Raised with the configuration the player bought on this floor's purchase panel.
    engine::Event<const FloorConfigPtr&> PurchaseFloorClicked;

    engine::Ref<idle::PlayField> _playfield;
    float boundHeight = 3.0f;  // height of the floor's bounding box, before the floor's scale
    engine::Ref<engine::Transform> _shutterTransform;
    engine::Ref<engine::Transform> _roofTransform;
    engine::Ref<engine::ParticleSystem> _openAnimation;

    idle::PlayField* Playfield() const { return _playfield.Get(); }
    const FloorConfig* Config() const;
    float Height() const;

    // What the purchase panel shows (the construction slot only): kept here so that the game runs
    // the same with or without a panel on screen.
    const std::vector<FloorConfigPtr>& Offers() const { return _offers; }
    double OfferPrice() const { return _offerPrice; }
    void SetOffers(std::vector<FloorConfigPtr> offers, double price);

    void OnPurchaseFloorClicked(const FloorConfigPtr& config) { PurchaseFloorClicked.Invoke(config); }
    // Shutter down, roof up, then `cb` (about 2.1 s).
    void PlayUnlockAnimation(std::function<void()> cb);
    bool IsUnlocking() const { return _unlocking; }

private:
    engine::Routine UnlockRoutine(std::function<void()> cb);

    std::vector<FloorConfigPtr> _offers;
    double _offerPrice = 0;
    bool _unlocking = false;
};
