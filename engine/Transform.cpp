#include "engine/Transform.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Scene.h"

namespace engine {
namespace {
constexpr float kRad = 3.14159265358979323846f / 180.0f;

// Stamps of world matrices, unique across transforms and engines.
std::uint64_t g_worldStamps = 0;

float SafeInverse(float v) { return v == 0.0f ? 0.0f : 1.0f / v; }

float Wrap360(float degrees) {
    float d = std::fmod(degrees, 360.0f);
    if (d < 0) d += 360.0f;
    if (d >= 360.0f - 1e-4f) d = 0;
    return d;
}
}  // namespace

glm::quat Transform::Euler(const glm::vec3& d) {
    const glm::quat qx = glm::angleAxis(d.x * kRad, glm::vec3(1, 0, 0));
    const glm::quat qy = glm::angleAxis(d.y * kRad, glm::vec3(0, 1, 0));
    const glm::quat qz = glm::angleAxis(d.z * kRad, glm::vec3(0, 0, 1));
    return qy * qx * qz;
}

glm::vec3 Transform::ToEuler(const glm::quat& q) {
    const glm::mat3 m = glm::mat3_cast(glm::normalize(q));
    // R = Ry * Rx * Rz; m[col][row].
    const float r12 = m[2][1];
    const float sx = std::clamp(-r12, -1.0f, 1.0f);
    float x = std::asin(sx), y, z;
    if (std::abs(sx) < 0.99999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0;
    }
    return {Wrap360(x / kRad), Wrap360(y / kRad), Wrap360(z / kRad)};
}

glm::vec3 Transform::localEulerAngles() const { return ToEuler(localRotation_); }
void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
    if (Assign(localRotation_, Euler(degrees))) Reshaped();
}

// The parent outlives this: children go before their parent's components, and one destroyed on
// its own leaves a parent that stays.
Transform::~Transform() { LeaveParent(); }

void Transform::ClearWorld() {
    cached_ = 0;
    if (watchList_ && !watchListed_) {
        watchListed_ = true;
        watchList_->push_back(watchKey_);
    }
    if (wakeList_) {
        wakeList_->push_back(wakeKey_);
        wakeList_ = nullptr;
    }
    // Children that cached nothing need not be visited (each visit is a trip to another part of
    // memory, and a walking actor is invalidated every frame).
    if (childCached_) ClearChildren();
}

// Kept out of ClearWorld, so that the common case (no child cached anything) needs no stack frame.
[[gnu::noinline]] void Transform::ClearChildren() {
    childCached_ = false;
    // One child cached: it alone can hold anything (the others were cleared with the children
    // before, and cached nothing since), so the walk over all, in their order, comes to this.
    if (Transform* only = cachedChild_) {
        cachedChild_ = nullptr;
        only->InvalidateWorld();
        return;
    }
    const GameObject* go = gameObject();
    if (!go) return;
    for (const auto& child : go->children_)
        if (child->transform_) child->transform_->InvalidateWorld();
}

const glm::mat4& Transform::ComputeWorldMatrix() const {
    // T * R * S written out: the rotation's columns scaled, the position as the last column.
    if (!basisKept_) {
        const glm::mat3 r = glm::mat3_cast(localRotation_);
        basis_[0] = r[0] * localScale_.x;
        basis_[1] = r[1] * localScale_.y;
        basis_[2] = r[2] * localScale_.z;
        basisKept_ = true;
    }
    if (const Transform* p = parent()) {
        // The parent's matrix times the local one, column by column, with the products and sums of
        // the full 4x4 product in its order (so the same bits): a column's last entry is 0 for the
        // basis, whose last product is then the same for all three, and 1 for the position, whose
        // last product is the parent's last column itself.
        const glm::mat4& m = p->localToWorldMatrix();
        const glm::vec4 a0 = m[0], a1 = m[1], a2 = m[2], a3 = m[3];
        const glm::vec4 none = a3 * 0.0f;
        for (int c = 0; c < 3; ++c) worldMatrix_[c] = a0 * basis_[c].x + a1 * basis_[c].y + a2 * basis_[c].z + none;
        worldMatrix_[3] = a0 * localPosition_.x + a1 * localPosition_.y + a2 * localPosition_.z + a3;
        p->NoteCachedChild(this);
    } else {
        worldMatrix_ = glm::mat4(glm::vec4(basis_[0], 0.0f), glm::vec4(basis_[1], 0.0f), glm::vec4(basis_[2], 0.0f),
                                 glm::vec4(localPosition_, 1.0f));
    }
    worldStamp_ = ++g_worldStamps;
    cached_ |= kWorldMatrix;
    return worldMatrix_;
}

const glm::mat4& Transform::ComputeWorldInverse() const {
    // Inverse of T*R*S composed down the chain; a zero scale maps to zero instead of infinity.
    const glm::vec3 inv(SafeInverse(localScale_.x), SafeInverse(localScale_.y), SafeInverse(localScale_.z));
    const glm::mat4 local = glm::scale(glm::mat4(1.0f), inv) * glm::mat4_cast(glm::conjugate(localRotation_)) *
                            glm::translate(glm::mat4(1.0f), -localPosition_);
    if (!worldInverse_) worldInverse_ = std::make_unique<glm::mat4>(1.0f);
    if (const Transform* p = parent()) {
        *worldInverse_ = local * p->worldToLocalMatrix();
        p->NoteCachedChild(this);
    } else {
        *worldInverse_ = local;
    }
    cached_ |= kWorldInverse;
    return *worldInverse_;
}

glm::vec3 Transform::position() const {
    if (const Transform* p = parent()) return glm::vec3(p->localToWorldMatrix() * glm::vec4(localPosition_, 1.0f));
    return localPosition_;
}

void Transform::SetPosition(const glm::vec3& pos) {
    const Transform* p = parent();
    if (Assign(localPosition_, p ? p->InverseTransformPoint(pos) : pos)) InvalidateWorld();
}

glm::quat Transform::ComputeRotation() const {
    if (const Transform* p = parent()) {
        worldRotation_ = p->rotation() * localRotation_;
        p->NoteCachedChild(this);
    } else {
        worldRotation_ = localRotation_;
    }
    cached_ |= kWorldRotation;
    return worldRotation_;
}

const glm::quat& Transform::ComputeInverseRotation() const {
    inverseRotation_ = glm::inverse(rotation());
    cached_ |= kInverseRotation;
    return inverseRotation_;
}

void Transform::SetRotation(const glm::quat& q) {
    const Transform* p = parent();
    const glm::quat inverse = p ? p->inverseRotation() : glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    const bool under = p != nullptr;
    auto same = [](const glm::quat& a, const glm::quat& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    if (turnKept_ && turnUnderParent_ == under && same(turnInput_, q) && same(turnParentInverse_, inverse)) return;
    if (Assign(localRotation_, glm::normalize(p ? inverse * q : q))) Reshaped();
    turnKept_ = true;
    turnUnderParent_ = under;
    turnInput_ = q;
    turnParentInverse_ = inverse;
}

glm::vec3 Transform::eulerAngles() const { return ToEuler(rotation()); }
void Transform::SetEulerAngles(const glm::vec3& degrees) { SetRotation(Euler(degrees)); }

glm::vec3 Transform::lossyScale() const {
    if (const Transform* p = parent()) return p->lossyScale() * localScale_;
    return localScale_;
}

glm::vec3 Transform::TransformPoint(const glm::vec3& p) const { return glm::vec3(localToWorldMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::InverseTransformPoint(const glm::vec3& p) const { return glm::vec3(worldToLocalMatrix() * glm::vec4(p, 1.0f)); }
glm::vec3 Transform::TransformVector(const glm::vec3& v) const { return glm::vec3(localToWorldMatrix() * glm::vec4(v, 0.0f)); }

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
    glm::vec3 dir = target - position();
    if (glm::dot(dir, dir) < 1e-12f) return;
    dir = glm::normalize(dir);
    glm::vec3 up = worldUp;
    if (glm::length(glm::cross(dir, up)) < 1e-6f) up = std::abs(dir.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
    SetRotation(glm::quatLookAtLH(dir, up));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space space) {
    const glm::quat q = Euler(eulerDegrees);
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Rotate(const glm::vec3& axis, float degrees, Space space) {
    if (glm::dot(axis, axis) == 0.0f) return;
    const glm::quat q = glm::angleAxis(degrees * kRad, glm::normalize(axis));
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * rotation());
}

void Transform::Translate(const glm::vec3& delta, Space space) {
    SetPosition(position() + (space == Space::Self ? TransformDirection(delta) : delta));
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    GameObject* go = gameObject();
    GameObject* target = newParent ? newParent->gameObject() : nullptr;
    if (target == go->parent()) return;
    if (newParent && newParent->IsChildOf(this)) return;  // would make a cycle
    const glm::vec3 worldPos = position();
    const glm::quat worldRot = rotation();
    const glm::vec3 worldScale = lossyScale();
    LeaveParent();
    go->SetParentInternal(target, go->scene());
    InvalidateWorld();
    if (worldPositionStays) {
        SetPosition(worldPos);
        SetRotation(worldRot);
        const glm::vec3 ps = newParent ? newParent->lossyScale() : glm::vec3(1.0f);
        SetLocalScale(worldScale * glm::vec3(SafeInverse(ps.x), SafeInverse(ps.y), SafeInverse(ps.z)));
    }
    go->PropagateActive(target ? target->activeInHierarchy() : true);
}

int Transform::childCount() const { return static_cast<int>(gameObject()->childCount()); }

Transform* Transform::GetChild(int index) const {
    const GameObject* go = gameObject();
    if (index < 0 || static_cast<std::size_t>(index) >= go->childCount()) return nullptr;
    return go->child(static_cast<std::size_t>(index))->transform();
}

int Transform::GetSiblingIndex() const {
    const GameObject* go = gameObject();
    const auto& list = go->parent() ? go->parent()->children() : go->scene()->roots_;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == go) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    GameObject* go = gameObject();
    auto& list = go->parent() ? go->parent()->children_ : go->scene()->roots_;
    const int from = GetSiblingIndex();
    if (from < 0) return;
    const int to = std::clamp(index, 0, static_cast<int>(list.size()) - 1);
    auto owned = std::move(list[static_cast<std::size_t>(from)]);
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, std::move(owned));
}

void Transform::SetAsLastSibling() { SetSiblingIndex(childCount() >= 0 ? 1 << 30 : 0); }

Transform* Transform::Find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty() && current) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Transform* next = nullptr;
        for (int i = 0; i < current->childCount(); ++i) {
            Transform* c = current->GetChild(i);
            if (c->GetName() == part) {
                next = c;
                break;
            }
        }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Transform*>(current == this ? nullptr : current);
}

bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent())
        if (t == ancestor) return true;
    return false;
}

Transform* Transform::root() const {
    Transform* t = const_cast<Transform*>(this);
    while (Transform* p = t->parent()) t = p;
    return t;
}

}  // namespace engine
