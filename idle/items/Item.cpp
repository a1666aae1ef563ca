/*
 * Carries a goods item from being thrown away to being parked again. Drop launches the item, or
 * each of its live pieces, and starts a delayed fade; the fade shrinks the same objects and ends
 * in Release, which undoes the physics, takes the item out of its owner's inventory, puts the
 * pieces back and hands the item to the pool. An item without child objects is handled as a single
 * piece; otherwise the work goes to the pieces. Release depends on the poses that Start captured.
 */
#include "idle/items/Item.h"

#include <cmath>

#include "engine/Engine.h"
#include "engine/Random.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "idle/items/InventoryVisualizer.h"
#include "idle/items/ItemPhysics.h"
#include "idle/items/ItemPool.h"

namespace idle::items {
namespace {

constexpr double kFadeDelay = 3.0;
constexpr double kFadeDuration = 0.4;

// A random launch that never starts downward.
glm::vec3 RandomLaunch() {
    // The direction is scaled to a speed between 1 and 3, and turning y upward keeps that speed:
    // (0, -2, 0) becomes (0, 2, 0).
    glm::vec3 v = engine::Random::onUnitSphere() * engine::Random::Range(1.0f, 3.0f);
    v.y = std::abs(v.y);
    return v;
}

glm::vec3 RandomTorque() { return engine::Random::onUnitSphere() * engine::Random::Range(3.0f, 9.0f); }

}  // namespace

void Item::Drop(std::optional<glm::vec3> overrideVelocity) {
    ItemPhysics& physics = ItemPhysics::Current();
    if (_childObjects.empty()) {
        physics.SetColliderEnabled(*gameObject(), true);
        const glm::vec3 launch = overrideVelocity ? *overrideVelocity : RandomLaunch();
        physics.Launch(*gameObject(), launch, RandomTorque());
    } else {
        for (const engine::Ref<engine::Transform>& child : _childObjects) {
            if (!child) continue;
            physics.SetColliderEnabled(*child->gameObject(), true);
            const glm::vec3 launch = RandomLaunch();
            physics.Launch(*child->gameObject(), launch, RandomTorque());
        }
    }
    // The shrink takes another 0.4 s, so the item is parked about 3.4 s after the drop.
    Fade(kFadeDelay);
}

void Item::Release() {
    InUse = false;
    ItemPhysics& physics = ItemPhysics::Current();
    if (_childObjects.empty()) {
        physics.SetColliderEnabled(*gameObject(), false);
        physics.RemoveBody(*gameObject());
    } else {
        for (const engine::Ref<engine::Transform>& child : _childObjects) {
            if (!child) continue;
            physics.SetColliderEnabled(*child->gameObject(), false);
            physics.RemoveBody(*child->gameObject());
        }
    }
    // The owner is told while the link is still set, and the link is cleared before parking; with
    // it still set, ItemPool::ReleaseItem would call the owner's ItemsChanged once more.
    if (InventoryVisualizer* owner = OwnerInventory.Get()) {
        owner->ForgetReleasedItem(*this);
        OwnerInventory.Reset();
    }
    // Until Start has run nothing is captured, so the count is 0 and the pieces stay where they
    // are.
    const std::size_t captured = std::min(_childObjects.size(), _initialPositions.size());
    for (std::size_t i = 0; i < captured; ++i) {
        if (engine::Transform* child = _childObjects[i].Get()) {
            child->SetLocalPosition(_initialPositions[i]);
            child->SetLocalRotation(_initialRotations[i]);
        }
    }
    ItemPool::ReleaseItem(this);
}

void Item::Fade(double delay) { StartCoroutine(FadeRoutine(this, delay)); }

engine::Routine Item::FadeRoutine(engine::Ref<Item> self, double delay) {
    co_await engine::WaitForSeconds(delay);
    // The item may have been destroyed during the wait.
    if (self) self->FadeOut();
}

void Item::FadeOut() {
    const engine::Ref<Item> self(this);
    if (_childObjects.empty()) {
        engine::Transform* t = transform();
        const glm::vec3 scale = t->localScale();
        engine::TweenScale(t, 0.0f, kFadeDuration).SetEase(engine::Ease::InBack).OnComplete([self, scale] {
            if (!self) return;
            // The scale comes back only after Release has deactivated the item, so it does not
            // reappear at full size for a moment.
            self->Release();
            self->transform()->SetLocalScale(scale);
        });
        return;
    }
    // The last piece's shrink ends last: that is when the item goes back to the pool.
    std::size_t lastPiece = _childObjects.size();
    for (std::size_t i = 0; i < _childObjects.size(); ++i)
        if (_childObjects[i]) lastPiece = i;
    for (std::size_t i = 0; i < _childObjects.size(); ++i) {
        const engine::Ref<engine::Transform> child = _childObjects[i];
        if (!child) continue;
        const glm::vec3 scale = child->localScale();
        const bool last = i == lastPiece;
        engine::TweenScale(child.Get(), 0.0f, kFadeDuration).SetEase(engine::Ease::InBack).OnComplete([self, child, scale, last] {
            if (last && self) self->Release();
            if (child) child->SetLocalScale(scale);
        });
    }
}

void Item::Start() {
    // Destroyed pieces get an entry too, so that index i means the same piece in all three lists.
    _initialPositions.assign(_childObjects.size(), glm::vec3(0.0f));
    _initialRotations.assign(_childObjects.size(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    for (std::size_t i = 0; i < _childObjects.size(); ++i) {
        if (const engine::Transform* child = _childObjects[i].Get()) {
            _initialPositions[i] = child->localPosition();
            _initialRotations[i] = child->localRotation();
        }
    }
}

void Item::OnDestroy() {
    // With no engine current, tweens and owner are left untouched.
    if (!engine::Engine::CurrentOrNull()) return;
    engine::KillTweens(transform());
    // A pile that holds it lays itself out without it from now on.
    if (InventoryVisualizer* owner = OwnerInventory.Get()) owner->ItemsChanged();
}

}  // namespace idle::items
