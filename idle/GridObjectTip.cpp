/*
 * Drops a tip at this spot and keeps a play field informed about the collider of the tip waiting
 * here. SpawnTip creates the tip, subscribes to its events and hands it to Fly, which enables the
 * collider after landing. Collection or destruction of the tip withdraws the report. Reports reach
 * a field only after ListOn has named one.
 */
#include "idle/GridObjectTip.h"

#include <glm/gtc/constants.hpp>

#include <cmath>

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/physics/Collider.h"
#include "idle/PlayField.h"
#include "idle/SimpleCollectible.h"

namespace idle {

void GridObjectTip::SpawnTip(engine::Transform* originPos) {
    if (!_tipTemplate) return;
    engine::GameObject* go = engine::Instantiate(_tipTemplate);
    SimpleCollectible* tip = go ? go->GetComponent<SimpleCollectible>() : nullptr;
    if (!tip) {
        // A template without a SimpleCollectible cannot be collected, so its instance is removed
        // again.
        if (go) engine::Destroy(go);
        return;
    }
    _currentTip = tip;
    if (engine::Collider* collider = tip->Collider()) collider->SetEnabled(false);
    tip->transform()->SetParent(transform(), true);
    tip->Collected.Add(this, &GridObjectTip::OnTipCollected);
    tip->Gone.Add(this, &GridObjectTip::OnTipGone);
    // The field hears of the tip before it has landed, while its collider is still disabled.
    ReportTip(tip->Collider());
    const glm::vec3 start = originPos ? originPos->position() : tip->transform()->position();
    Fly(engine::Ref<SimpleCollectible>(tip), start);
}

void GridObjectTip::Fly(engine::Ref<SimpleCollectible> tip, glm::vec3 start) {
    if (!tip) return;
    const glm::vec3 end = transform()->position() + glm::vec3(0.0f, -0.1f, 0.0f);
    engine::TweenValue(0.0f, 1.0f, 0.4,
                       [tip, start, end](float t) {
                           if (!tip) return;
                           // The sine is 0 at both ends and 1 in the middle, so at t = 0.5 the tip
                           // is halfway along and 0.5 units above the straight line.
                           const glm::vec3 lift(0.0f, 0.5f * std::sin(glm::pi<float>() * t), 0.0f);
                           tip->transform()->SetPosition(start + (end - start) * t + lift);
                       })
        .SetLink(tip.Get())
        .SetTarget(tip->transform())
        .OnComplete([tip] {
            if (!tip) return;
            // Settle onto the spot; only then can it be tapped or picked up.
            engine::TweenLocalPositionY(tip->transform(), 0.1f, 0.1).SetEase(engine::Ease::InOutSine).OnComplete([tip] {
                if (tip)
                    if (engine::Collider* collider = tip->Collider()) collider->SetEnabled(true);
            });
        });
}

void GridObjectTip::OnTipCollected() {
    SimpleCollectible* tip = _currentTip.Get();
    // Detached before the event is passed on, so the same tip cannot be reported as collected
    // twice.
    if (tip) tip->Collected.Remove(this, &GridObjectTip::OnTipCollected);
    TipCollected(tip);
    // The tip stays subscribed to Gone, but from here on OnTipGone no longer matches it and
    // ignores its destruction.
    _currentTip = {};
    ReportTip(nullptr);
}

// Raised while the tip is being destroyed (it still reads alive): one replaced since is not ours.
void GridObjectTip::OnTipGone(SimpleCollectible* tip) {
    if (tip && tip == _currentTip.Get()) ReportTip(nullptr);
}

void GridObjectTip::ListOn(PlayField* field) {
    _listedOn = field;
    const SimpleCollectible* tip = _currentTip.Get();
    // Reports the present state at once, so a tip spawned before the listing is not missed.
    ReportTip(tip ? tip->Collider() : nullptr);
}

void GridObjectTip::ReportTip(engine::Collider* collider) {
    if (PlayField* field = _listedOn.Get()) field->ReportWaitingTip(this, collider);
}

void GridObjectTip::OnDestroy() {
    // The tip may still exist when the spot goes, and its events would then call into a destroyed
    // object.
    if (SimpleCollectible* tip = _currentTip.Get()) {
        tip->Collected.Remove(this, &GridObjectTip::OnTipCollected);
        tip->Gone.Remove(this, &GridObjectTip::OnTipGone);
    }
    ReportTip(nullptr);
}

}  // namespace idle
