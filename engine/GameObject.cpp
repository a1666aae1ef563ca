/*
 * Builds, moves, activates and tears down a tree of scene objects. Ownership runs downward through
 * unique_ptr lists, a parent's children_ or a scene's roots_, while parent_, scene_ and transform_
 * are plain pointers that must follow when an object changes lists. Create links a new object into
 * its owner's list before adding the transform, and Attach fills a component's back pointers
 * before the engine hears of it. activeInHierarchy_ caches the object's own switch combined with
 * its ancestors', and PropagateActive carries a change down the tree.
 */
#include "engine/GameObject.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Transform.h"

namespace engine {

GameObject::GameObject(Key, std::string name) { SetName(std::move(name)); }

GameObject::~GameObject() {
    // Children first, then components in reverse order of creation.
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
    Engine& engine = Engine::Current();
    auto owned = std::make_unique<GameObject>(Key{}, std::move(name));
    GameObject* raw = owned.get();
    // Room for the transform and the few components most objects get, in one allocation.
    raw->components_.reserve(kReservedComponents);
    if (parent) {
        GameObject* p = parent->gameObject();
        raw->parent_ = p;
        raw->scene_ = p->scene_;
        raw->activeInHierarchy_ = p->activeInHierarchy_;
        // raw stays valid after the move: only ownership changes hands, the object keeps its
        // address.
        p->children_.push_back(std::move(owned));
    } else {
        raw->scene_ = &engine.activeScene();
        raw->scene_->roots_.push_back(std::move(owned));
    }
    raw->transform_ = raw->AddComponent<Transform>();
    raw->transform_->Component::transform_ = raw->transform_;
    raw->transform_->parent_ = parent;
    return raw;
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component* c = component.get();
    c->gameObject_ = this;
    c->transform_ = transform_;  // null for the transform itself, which Create sets then
    components_.push_back(std::move(component));
    Engine::Current().OnComponentAttached(c);
}

void GameObject::CountHearing(int delta) {
    const bool before = hearingComponents_ > 0;
    hearingComponents_ += delta;
    // Only crossing zero counts as a change: going from 0 to 1 adds one, from 1 to 2 nothing.
    if (before != (hearingComponents_ > 0)) ++hearingChanges_;
}

Behaviour::HearingMark::~HearingMark() {
    // object is set only where AddComponent counted +1, so this takes back exactly that and other
    // behaviours leave the count alone.
    if (object) object->CountHearing(-1);
}

void GameObject::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (destroying_) return;
    const bool parentActive = parent_ ? parent_->activeInHierarchy_ : true;
    // Under an inactive parent the switch is stored, but the object stays inactive and no
    // component is called.
    if ((parentActive && activeSelf_) == activeInHierarchy_) return;  // nothing below changes
    PrefetchTree();
    PropagateActive(parentActive);
}

void GameObject::PrefetchTree() const {
    for (const auto& c : components_) __builtin_prefetch(c.get());
    for (const auto& child : children_) __builtin_prefetch(child.get());
    for (const auto& child : children_) {
        __builtin_prefetch(child->components_.data());
        __builtin_prefetch(child->children_.data());  // none: a prefetch of null is harmless
    }
    for (const auto& child : children_) child->PrefetchTree();
}

void GameObject::PropagateActive(bool parentActive) {
    const bool now = parentActive && activeSelf_;
    if (now == activeInHierarchy_) return;
    activeInHierarchy_ = now;
    Engine& engine = Engine::Current();
    // Index loops: callbacks may add components or children.
    for (std::size_t i = 0; i < components_.size(); ++i) {
        // The nested call has already walked the tree with the new state; going on would give the
        // remaining components the outdated one.
        if (activeInHierarchy_ != now) return;  // a callback flipped the object again
        Component* c = components_[i].get();
        if (now) engine.ActivateComponent(c);
        else engine.DeactivateComponent(c);
    }
    // Passes the current state, not now: the last component's callback may have flipped it, and
    // children already in step then return at once.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->PropagateActive(activeInHierarchy_);
}

std::unique_ptr<GameObject> GameObject::DetachFromOwner() {
    auto take = [this](std::vector<std::unique_ptr<GameObject>>& list) -> std::unique_ptr<GameObject> {
        auto it = std::find_if(list.begin(), list.end(), [this](const auto& p) { return p.get() == this; });
        if (it == list.end()) return nullptr;
        // Moved out before the erase, which would otherwise destroy the object.
        std::unique_ptr<GameObject> owned = std::move(*it);
        list.erase(it);
        return owned;
    };
    if (parent_) return take(parent_->children_);
    if (scene_) return take(scene_->roots_);
    return nullptr;
}

void GameObject::SetParentInternal(GameObject* parent, Scene* scene) {
    // Must come first: the old owner is found through parent_ and scene_, which are overwritten
    // below.
    std::unique_ptr<GameObject> owned = DetachFromOwner();
    if (!owned) return;
    parent_ = parent;
    if (transform_) transform_->parent_ = parent ? parent->transform_ : nullptr;
    Scene* target = parent ? parent->scene_ : scene;
    Walk([target](GameObject* go) { go->scene_ = target; });
    if (parent) parent->children_.push_back(std::move(owned));
    else target->roots_.push_back(std::move(owned));
}

}  // namespace engine
