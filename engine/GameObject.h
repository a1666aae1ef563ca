#pragma once
// A named node of the scene: tag, layer, active switch, one Transform, ordered components and
// ordered children. A GameObject owns its components and its children; its scene owns it when it
// is a root.
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Scene;
class Transform;

class GameObject final : public Object {
public:
    // Creates an object under `parent` (local placement zero), or as a root of the active scene.
    static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
    ~GameObject() override;

    const std::string& GetName() const override { return name_; }
    void SetName(std::string name) override { name_ = std::move(name); }

    Transform* transform() const { return transform_; }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(const std::string& tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void SetLayer(int layer) {
        if (layer_ == layer) return;
        layer_ = layer;
        if (worldColliders_ > 0) ++layerChanges_;
    }
    // Counts layer changes of objects with colliders in a physics world, so that its index by
    // layer knows when to look again (other objects' layers concern it only once a collider of
    // theirs is added, and it reads the layer then).
    static std::uint64_t LayerChanges() { return layerChanges_; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    // Destroy was called (the object goes at the end of the frame) or teardown is under way.
    bool IsDestroying() const { return destroyQueued_ || destroying_; }

    // A behaviour of this object overrides OnTriggerEnter or OnTriggerExit (counted from when it
    // is added until it is destroyed, whether enabled or not).
    bool HearsTriggers() const { return hearingComponents_ > 0; }
    // Counts objects starting or ceasing to hear triggers, so the physics world knows when to look again.
    static std::uint64_t HearingChanges() { return hearingChanges_; }

    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto owned = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = owned.get();
        static_cast<Component*>(raw)->classId_ = detail::ComponentClassId<T>();
        static_cast<Component*>(raw)->behaviourKind_ = std::is_base_of_v<Behaviour, T> ? 1 : 0;
        if constexpr (std::is_base_of_v<Behaviour, T>) {
            auto* b = static_cast<Behaviour*>(raw);
            b->phases_ = Behaviour::PhasesOf<T>();
            b->frameHooks_ = Behaviour::FrameHooksOf<T>(*raw);
            if constexpr ((Behaviour::PhasesOf<T>() & Behaviour::kTriggerHooks) != 0) {
                b->hearing_.object = this;
                CountHearing(+1);
            }
        }
        Attach(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetComponent() const;
    template <class T>
    std::vector<T*> GetComponents() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    GameObject* parent() const { return parent_; }
    std::size_t childCount() const { return children_.size(); }
    GameObject* child(std::size_t i) const { return children_[i].get(); }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    Scene* scene() const { return scene_; }

    // Depth-first walk of this object and its descendants.
    template <class F>
    void Walk(F&& visit, bool includeInactive = true);

private:
    friend class Engine;
    friend class Transform;
    friend class Scene;
    friend class PhysicsWorld;
    friend struct Behaviour::HearingMark;

public:
    // Use Create; the key keeps construction inside the engine.
    class Key {
        friend class GameObject;
        Key() = default;
    };
    GameObject(Key, std::string name);

private:
    void Attach(std::unique_ptr<Component> component);
    void CountHearing(int delta);
    void SetParentInternal(GameObject* parent, Scene* scene);
    void PropagateActive(bool parentActive);
    // Asks for the memory of the whole tree (objects, their lists, their components) before a
    // walk that visits all of it: what a walk finds has mostly gone cold, and asking for it all
    // at once costs about one wait per level instead of one per object and component.
    void PrefetchTree() const;
    std::unique_ptr<GameObject> DetachFromOwner();

    static constexpr std::size_t kReservedComponents = 4;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    static inline std::uint64_t layerChanges_ = 0;
    int worldColliders_ = 0;  // kept by PhysicsWorld::Add and Remove
    int hearingComponents_ = 0;
    static inline std::uint64_t hearingChanges_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool destroying_ = false;
    bool destroyQueued_ = false;
    Transform* transform_ = nullptr;
    GameObject* parent_ = nullptr;
    Scene* scene_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_) {
        if (c->destroying_) continue;
        if (auto* t = ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponents() const {
    std::vector<T*> out;
    for (const auto& c : components_) {
        if (c->destroying_) continue;
        if (auto* t = ComponentAs<T>(c.get())) out.push_back(t);
    }
    return out;
}
template <class F>
void GameObject::Walk(F&& visit, bool includeInactive) {
    if (!includeInactive && !activeInHierarchy_) return;
    visit(this);
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(visit, includeInactive);
}
template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (const auto& c : children_)
        if (T* t = c->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}
template <class T>
std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
    std::vector<T*> out;
    const_cast<GameObject*>(this)->Walk(
        [&](GameObject* go) {
            for (T* t : go->GetComponents<T>()) out.push_back(t);
        },
        includeInactive);
    return out;
}
template <class T>
T* GameObject::GetComponentInParent() const {
    for (const GameObject* go = this; go; go = go->parent_)
        if (T* t = go->GetComponent<T>()) return t;
    return nullptr;
}

template <class T>
T* Component::GetComponent() const {
    return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
    return gameObject_->GetComponentsInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return gameObject_->GetComponentInParent<T>();
}

}  // namespace engine
