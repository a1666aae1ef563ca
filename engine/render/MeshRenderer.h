#pragma once
// Draws a mesh (a primitive or one built in code) with a colour material. `sharedMaterial` may be
// used by many renderers; `material()` gives this renderer a copy of its own on first use, so that
// tinting one object never tints the others that started from the same material.
#include "engine/Bounds.h"
#include "engine/Component.h"
#include "engine/Mesh.h"
#include "engine/render/Material.h"

namespace engine {

class MeshRenderer final : public Behaviour {
public:
    const MeshPtr& mesh() const { return mesh_; }
    void SetMesh(MeshPtr mesh) { mesh_ = std::move(mesh); }

    const MaterialPtr& sharedMaterial() const { return sharedMaterial_; }
    void SetSharedMaterial(MaterialPtr material);
    // This renderer's own material (copied from the shared one the first time).
    Material& material();

    // The mesh's box in world space (the box around its transformed corners); the zero box at
    // the object's position without a mesh.
    Bounds bounds() const;

private:
    MeshPtr mesh_;
    MaterialPtr sharedMaterial_;
    bool ownsMaterial_ = false;
};

}  // namespace engine
