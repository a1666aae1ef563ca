#pragma once
// Position, rotation and scale of a GameObject relative to its parent. The coordinate
// convention is left-handed with +Y up and +Z forward: a turn of +90 degrees about Y brings
// forward (0,0,1) to right (1,0,0). Euler angles are degrees, applied Z, then X, then Y.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

enum class Space { World, Self };

class Transform final : public Component {
public:
    ~Transform() override;

    glm::vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(const glm::vec3& p) {
        if (Assign(localPosition_, p)) InvalidateWorld();
    }
    glm::quat localRotation() const { return localRotation_; }
    void SetLocalRotation(const glm::quat& q) {
        if (Assign(localRotation_, glm::normalize(q))) Reshaped();
    }
    glm::vec3 localScale() const { return localScale_; }
    void SetLocalScale(const glm::vec3& s) {
        if (Assign(localScale_, s)) Reshaped();
    }
    glm::vec3 localEulerAngles() const;
    void SetLocalEulerAngles(const glm::vec3& degrees);

    glm::vec3 position() const;
    void SetPosition(const glm::vec3& p);
    glm::quat rotation() const { return cached_ & kWorldRotation ? worldRotation_ : ComputeRotation(); }
    void SetRotation(const glm::quat& q);
    glm::vec3 eulerAngles() const;
    void SetEulerAngles(const glm::vec3& degrees);
    glm::vec3 lossyScale() const;

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

    // World placement is computed on demand and kept until this transform or one above it
    // changes (local values or parent).
    // (The kept values are returned in place; only a change makes a call.)
    const glm::mat4& localToWorldMatrix() const { return cached_ & kWorldMatrix ? worldMatrix_ : ComputeWorldMatrix(); }
    const glm::mat4& worldToLocalMatrix() const { return cached_ & kWorldInverse ? *worldInverse_ : ComputeWorldInverse(); }
    // A number that changes whenever the world matrix is computed anew after a change: two equal
    // stamps mean the same world placement (for caches of things placed by this transform).
    std::uint64_t worldMatrixStamp() const {
        localToWorldMatrix();
        return worldStamp_;
    }
    // One watcher may hear of changes to the world placement: `key` is appended to `list` when
    // the cached placement is cleared, once until the watcher calls TakeWorldNotice (the physics
    // world uses this to look only at colliders that may have moved). Null stops it.
    void SetWorldWatch(std::vector<std::uint32_t>* list, std::uint32_t key) const {
        watchList_ = list;
        watchKey_ = key;
        watchListed_ = false;
    }
    void TakeWorldNotice() const { watchListed_ = false; }
    // The key this transform was given by the watcher appending to `list`, if that one watches it.
    bool WatchKeyFor(const std::vector<std::uint32_t>* list, std::uint32_t& key) const {
        if (!list || watchList_ != list) return false;
        key = watchKey_;
        return true;
    }
    // A second, one-shot notice for whoever sleeps until this transform moves: `key` is appended
    // to `list` at the next change of the world placement, and the notice is then spent. The
    // placement is computed here, so that the change cannot go unseen. Null disarms it.
    void SetWakeOnMove(std::vector<std::uint32_t>* list, std::uint32_t key) const {
        if (list) localToWorldMatrix();
        wakeList_ = list;
        wakeKey_ = key;
    }
    // Asks for the memory that reading or working out the world placement touches, ahead of use
    // (for a pass over many transforms that lie all over the heap). Changes nothing.
    void PrefetchWorld() const {
        const char* first = reinterpret_cast<const char*>(&parent_);
        __builtin_prefetch(first);
        __builtin_prefetch(first + 64);
        __builtin_prefetch(first + 128);
        __builtin_prefetch(&worldMatrix_[3][3]);
    }
    glm::vec3 TransformPoint(const glm::vec3& p) const;
    glm::vec3 InverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 TransformDirection(const glm::vec3& d) const { return rotation() * d; }
    glm::vec3 InverseTransformDirection(const glm::vec3& d) const { return inverseRotation() * d; }
    glm::vec3 TransformVector(const glm::vec3& v) const;

    // Turns the transform so that forward points at `target` (world point).
    void LookAt(const glm::vec3& target, const glm::vec3& worldUp = {0, 1, 0});
    void LookAt(const Transform& target, const glm::vec3& worldUp = {0, 1, 0}) { LookAt(target.position(), worldUp); }
    void Rotate(const glm::vec3& eulerDegrees, Space space = Space::Self);
    void Rotate(const glm::vec3& axis, float degrees, Space space = Space::Self);
    void Translate(const glm::vec3& delta, Space space = Space::Self);

    // Hierarchy (owned by the GameObjects: these forward to them, but for the parent, which the
    // object keeps here too since every world placement asks for it).
    Transform* parent() const { return parent_; }
    // worldPositionStays: keep the world placement (local values recomputed) or keep the local values.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    int childCount() const;
    Transform* GetChild(int index) const;
    int GetSiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // A direct child by name, or a path of names separated by '/'.
    Transform* Find(std::string_view path) const;
    bool IsChildOf(const Transform* ancestor) const;
    Transform* root() const;

    static glm::quat Euler(const glm::vec3& degrees);
    static glm::vec3 ToEuler(const glm::quat& q);

private:
    // Bits of `cached_`. A bit clear here is clear on every transform below, so a change only
    // walks down while it still finds something to clear.
    // kInverseRotation is only ever set together with kWorldRotation.
    enum : std::uint8_t { kWorldMatrix = 1, kWorldInverse = 2, kWorldRotation = 4, kInverseRotation = 8 };
    void InvalidateWorld() {
        if (cached_ != 0) ClearWorld();
    }
    void ClearWorld();
    // After a change of the local rotation or scale: the kept basis goes with the world values.
    void Reshaped() {
        basisKept_ = false;
        turnKept_ = false;
        InvalidateWorld();
    }
    void ClearChildren();
    // A child cached a world value that this transform's next change must clear.
    void NoteCachedChild(const Transform* child) const {
        if (!childCached_) {
            childCached_ = true;
            cachedChild_ = const_cast<Transform*>(child);
        } else if (cachedChild_ != child) {
            cachedChild_ = nullptr;
        }
    }
    // This transform stops being a child of parent_ (moved elsewhere or destroyed).
    void LeaveParent() const {
        if (parent_ && parent_->cachedChild_ == this) parent_->cachedChild_ = nullptr;
    }
    const glm::mat4& ComputeWorldMatrix() const;
    const glm::mat4& ComputeWorldInverse() const;
    glm::quat ComputeRotation() const;
    // The inverse of rotation(), kept beside it: a child turned to a world rotation every frame
    // (a walking actor under its floor) asks its parent for it each time.
    const glm::quat& inverseRotation() const { return cached_ & kInverseRotation ? inverseRotation_ : ComputeInverseRotation(); }
    const glm::quat& ComputeInverseRotation() const;
    // Stores `value` and tells whether that changed a bit of `field`: setting what is already
    // there (piles and finished tweens do it every frame) keeps the world caches.
    template <class V>
    static bool Assign(V& field, const V& value) {
        if (std::memcmp(&field, &value, sizeof(V)) == 0) return false;
        field = value;
        return true;
    }

    friend class GameObject;
    // The fields, in five lines of 64 bytes (a transform is 320 bytes, and the allocator sets
    // those at multiples of 64). The second line holds what a move writes and every world read
    // tests (parent, local placement, the flags, the stamp), so that a child's read of its
    // parent takes that line and the matrix's; the component's own line, which those paths do not
    // read, ends with what is used seldom. Then the basis and the lists a change notifies; the
    // world matrix; the world rotations and the kept turn.
    // These two sit in the end of the component's last line.
    mutable std::uint32_t wakeKey_ = 0;
    // Asked for seldom: made on first use, apart from the rest (a transform walked over every
    // frame is smaller for it).
    mutable std::unique_ptr<glm::mat4> worldInverse_;

    Transform* parent_ = nullptr;  // the parent object's transform, set by the GameObject
    glm::vec3 localPosition_{0.0f};
    glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable std::uint8_t cached_ = 0;
    mutable bool childCached_ = false;  // a child may hold something cached (set when one caches)
    mutable bool watchListed_ = false;
    mutable bool basisKept_ = false;  // basis_ below is that of the local values
    // While the local rotation is still the one SetRotation worked out (turnInput_ below).
    bool turnKept_ = false;
    bool turnUnderParent_ = false;
    mutable std::uint64_t worldStamp_ = 0;

    // The local rotation's columns times the local scale: the part of the local matrix that a move
    // leaves as it is (walking actors move every frame and turn now and then). Local, so kept
    // apart from the world caches and their notices.
    mutable glm::vec3 basis_[3]{};
    mutable std::uint32_t watchKey_ = 0;
    mutable std::vector<std::uint32_t>* watchList_ = nullptr;
    mutable std::vector<std::uint32_t>* wakeList_ = nullptr;
    // While childCached_: the one child that cached since the children were last cleared, or null
    // when more did (or one left). Only it can hold anything to clear then, so a walking actor
    // whose hands cache is cleared without a visit to its other children.
    mutable Transform* cachedChild_ = nullptr;

    mutable glm::mat4 worldMatrix_{1.0f};

    mutable glm::quat worldRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable glm::quat inverseRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    // The world rotation SetRotation was last given and the parent's inverse rotation it met,
    // while the local rotation is still the one they gave (turnKept_): the same two again give the
    // same local rotation, so there is nothing to work out (a turn at rest sets the same rotation
    // every frame).
    glm::quat turnInput_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::quat turnParentInverse_{1.0f, 0.0f, 0.0f, 0.0f};
};
// The layout above is counted in lines of 64 bytes on 64-bit targets: a change that moves the size
// should move the fields' order with it.
static_assert(sizeof(void*) != 8 || sizeof(Transform) == 320, "a transform is five lines");

}  // namespace engine
