#pragma once
// A spot where a served customer's tip lands and waits to be collected, by a tap or by the
// manager walking over it. A spot holds one tip at a time.
#include <glm/vec3.hpp>

#include "engine/Event.h"
#include "engine/Prefab.h"
#include "idle/GridObject.h"

namespace engine {
class Collider;
}

namespace idle {

class PlayField;
class SimpleCollectible;

class GridObjectTip : public GridObject {
public:
    engine::Event<SimpleCollectible*> TipCollected;
    engine::PrefabPtr _tipTemplate;  // a SimpleCollectible template

    bool Occupied() const { return _currentTip.Alive(); }
    SimpleCollectible* CurrentTip() const { return _currentTip.Get(); }

    // Places a new tip that flies in from `originPos` and becomes collectible once it has landed.
    void SpawnTip(engine::Transform* originPos);

    // The floor that lists this spot among its tip cells: from now on the spot reports to it
    // which tip waits here (starting with the current one).
    void ListOn(PlayField* field);

    void OnDestroy() override;

private:
    void Fly(engine::Ref<SimpleCollectible> tip, glm::vec3 start);
    void OnTipCollected();
    void OnTipGone(SimpleCollectible* tip);
    // Tells the listing floor the collider of the tip waiting here now (none: null).
    void ReportTip(engine::Collider* collider);

    engine::Ref<SimpleCollectible> _currentTip;
    engine::Ref<PlayField> _listedOn;
};

// The manager's home cell; no behaviour of its own.
class GridObjectManager : public GridObject {};

}  // namespace idle
