/*
 * Runs a pick-up once: the flag is set before the shrink starts, so a second tap during it is
 * refused.
 */
#include "idle/SimpleCollectible.h"

#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"

namespace idle {

bool SimpleCollectible::Collect() {
    if (_collected) return false;
    _collected = true;
    StartCoroutine(CollectRoutine());
    return true;
}

engine::Routine SimpleCollectible::CollectRoutine() {
    co_await engine::WaitForTween(engine::TweenScale(transform(), 0.0f, 0.15).SetEase(engine::Ease::InBack));
    Collected();
    engine::Destroy(gameObject());
}

void SimpleCollectible::OnDestroy() {
    // Stops a shrink still running from writing to a transform that is going away.
    engine::KillTweens(transform());
    Gone(this);
}

}  // namespace idle
