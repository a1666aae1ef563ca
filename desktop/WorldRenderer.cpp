/*
 * Draws the 3D world behind the interface: opaque instanced meshes, then the sky, then blended
 * shadows, particles and lock badges. Each frame Draw empties its lists, reads the main camera and
 * walks the object trees of both scenes, and Visit turns components into mesh instances, sprites,
 * actor entries and badges. Nothing is drawn during that walk; the lists are completed by
 * AddActorParts and then sorted, uploaded and drawn. The camera vectors and view planes are shared
 * state that must be set before the walk, because culling and shadow shapes read them. GL objects
 * belong to the renderer, so a GL context must be current from construction to destruction.
 */
#include "desktop/WorldRenderer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "desktop/Gl.h"
#include "desktop/LowDetail.h"
#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/camera/Camera.h"
#include "engine/render/Animator.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/ui/Canvas.h"
#include "game/Floor.h"
#include "idle/Actor.h"
#include "idle/items/Item.h"
#include "idle/template/GridObjectSupply.h"

namespace desktop {
namespace {

// Lit per vertex: one directional light, ambient from the sky, on the material's flat colour.
// Normals go through the model's rotation and the inverse of its scale (the models are rotations
// and scales, no shear), so that stretched boxes keep their faces' normals.
const char* kMeshVertex = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in mat4 aModel;
uniform mat4 uViewProj;
uniform vec3 uLight;  // towards the light
uniform vec3 uView;   // the camera's forward
out vec4 vColor;
void main() {
    vec3 scale2 = vec3(dot(aModel[0].xyz, aModel[0].xyz), dot(aModel[1].xyz, aModel[1].xyz), dot(aModel[2].xyz, aModel[2].xyz));
    vec3 n = normalize(mat3(aModel) * (aNormal / max(scale2, vec3(1e-8))));
    if (dot(n, uView) > 0.0) n = -n;
    float diffuse = max(dot(n, uLight), 0.0);
    float sky = 0.5 + 0.5 * n.y;
    vColor = vec4(aColor.rgb * (0.50 + 0.12 * sky + 0.48 * diffuse), 1.0);
    gl_Position = uViewProj * (aModel * vec4(aPosition, 1.0));
}
)";
const char* kMeshFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The w of aCenterMode carries the sprite's mode as a float, and adding 0.5 before the int
// conversion rounds it, so a value slightly under 2 still gives 2. Corners run from -1 to 1, which
// makes aSize.xy half extents in world units; its zw are not read.
const char* kSpriteVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 aCenterMode;
layout(location = 2) in vec4 aSize;
layout(location = 3) in vec4 aColor;
uniform mat4 uViewProj;
uniform vec3 uRight;
uniform vec3 uUp;
out vec2 vCorner;
out vec4 vColor;
flat out int vMode;
void main() {
    vMode = int(aCenterMode.w + 0.5);
    // Every sprite faces the camera; a shadow is an ellipse as flat as the camera sees the ground
    // (never flatter than a contact shadow seen from the side).
    vec3 p = aCenterMode.xyz + uRight * aCorner.x * aSize.x + uUp * aCorner.y * aSize.y;
    vCorner = aCorner;
    vColor = aColor;
    gl_Position = uViewProj * vec4(p, 1.0);
}
)";
// The modes here must match the w values written by the code that fills the sprites: 0 is a
// shadow, 1 a particle, anything else the badge. The quad's corners lie at r of about 1.41, where
// the first two modes have already faded to zero alpha at r = 1, so the square never shows.
// Shadows start fading at r = 0.25, particles stay solid up to 0.65.
const char* kSpriteFragment = R"(#version 330 core
in vec2 vCorner;
in vec4 vColor;
flat in int vMode;
out vec4 fragColor;
void main() {
    float r = length(vCorner);
    if (vMode == 0) {
        float a = vColor.a * (1.0 - smoothstep(0.25, 1.0, r));
        fragColor = vec4(vColor.rgb, a);
    } else if (vMode == 1) {
        float a = vColor.a * (1.0 - smoothstep(0.65, 1.0, r));
        fragColor = vec4(vColor.rgb, a);
    } else {
        // A padlock on a dark round badge with a light rim.
        if (r > 1.0) discard;
        vec3 c = vec3(0.16, 0.17, 0.22);
        if (r > 0.86) c = vec3(0.95);
        vec2 p = vCorner;
        vec3 gold = vec3(0.98, 0.78, 0.25);
        bool body = abs(p.x) < 0.40 && p.y > -0.48 && p.y < 0.06;
        float ring = length(p - vec2(0.0, 0.06));
        bool shackle = p.y >= 0.06 && ring > 0.17 && ring < 0.29;
        if (body || shackle) c = gold;
        if (body && (length(p - vec2(0.0, -0.16)) < 0.08 || (abs(p.x) < 0.03 && p.y < -0.16 && p.y > -0.34)))
            c = vec3(0.16, 0.17, 0.22);
        fragColor = vec4(c, 0.95);
    }
}
)";

// The sky behind the tower and the street below the ground floor (world height under 0).
const char* kSkyVertex = R"(#version 330 core
layout(location = 0) in vec2 aCorner;
uniform mat4 uInverseViewProj;
out float vHeight;
out float vWorldY;
void main() {
    vHeight = aCorner.y * 0.5 + 0.5;
    vec4 w = uInverseViewProj * vec4(aCorner, -1.0, 1.0);
    vWorldY = w.y / w.w;
    // On the far plane: drawn after the world, it only shades the pixels nothing covers.
    gl_Position = vec4(aCorner, 1.0, 1.0);
}
)";
// World height is used only when uHasCamera is set, since without a camera the inverse matrix
// means nothing for this frame. Below zero the street darkens over 6 units, so a height of -3
// gives depth 0.5, half way between the two greys. The grass test comes last because it replaces
// the street colour for heights between -0.25 and 0.
const char* kSkyFragment = R"(#version 330 core
in float vHeight;
in float vWorldY;
uniform float uHasCamera;
out vec4 fragColor;
void main() {
    vec3 low = vec3(0.80, 0.90, 0.97);
    vec3 high = vec3(0.42, 0.68, 0.92);
    vec3 c = mix(low, high, vHeight);
    if (uHasCamera > 0.5 && vWorldY < 0.0) {
        float depth = clamp(-vWorldY / 6.0, 0.0, 1.0);
        c = mix(vec3(0.56, 0.60, 0.58), vec3(0.36, 0.40, 0.40), depth);
        if (vWorldY > -0.25) c = vec3(0.42, 0.62, 0.36);  // the kerb's grass
    }
    fragColor = vec4(c, 1.0);
}
)";

constexpr float kPi = 3.14159265358979f;

// Pulls a colour 70% towards its grey value, darkens it and lifts it, so even black stays visible
// at 0.12 and white ends at 0.67. Pure red (1, 0, 0) has luma 0.3, mixes to (0.51, 0.21, 0.21) and
// comes out near (0.40, 0.24, 0.24). Alpha is kept.
glm::vec4 Dimmed(const glm::vec4& c) {
    const float luma = 0.3f * c.r + 0.59f * c.g + 0.11f * c.b;
    const glm::vec3 grey = glm::mix(glm::vec3(c), glm::vec3(luma), 0.7f) * 0.55f + glm::vec3(0.12f);
    return {grey, c.a};
}

// A stable phase per object, so that people do not bob in step.
float Phase(const engine::GameObject* go) { return static_cast<float>(go->GetInstanceID() % 97) * 0.37f; }

// Points the bound vertex array at one batch inside the shared instance buffer. The batch's start
// goes into the attribute offsets, so the draw call itself can count instances from zero: with a
// stride of 80 bytes, first = 10 reads matrices from byte 800 and colours from byte 864. This
// relies on an instance being a matrix followed directly by a colour. A mat4 attribute takes four
// consecutive locations, one per column.
void InstanceAttributes(GLuint buffer, std::size_t first, GLuint colorLocation, GLuint modelLocation) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const std::size_t stride = sizeof(glm::mat4) + sizeof(glm::vec4);
    const std::size_t base = first * stride;
    for (GLuint i = 0; i < 4; ++i) {
        glEnableVertexAttribArray(modelLocation + i);
        glVertexAttribPointer(modelLocation + i, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                              reinterpret_cast<const void*>(base + i * sizeof(glm::vec4)));
        // A divisor of 1 advances the attribute once per instance instead of once per vertex.
        glVertexAttribDivisor(modelLocation + i, 1);
    }
    glEnableVertexAttribArray(colorLocation);
    glVertexAttribPointer(colorLocation, 4, GL_FLOAT, GL_FALSE, static_cast<GLsizei>(stride),
                          reinterpret_cast<const void*>(base + sizeof(glm::mat4)));
    glVertexAttribDivisor(colorLocation, 1);
}

}  // namespace

// Builds the programs, the shared quad and the buffers; vertex arrays for meshes are made later,
// when Upload first meets a mesh. Instance and sprite storage is not allocated here but on the
// first draw that needs it.
WorldRenderer::WorldRenderer() : cube_(engine::MakeCubeMesh()) {
    meshProgram_ = BuildProgram(kMeshVertex, kMeshFragment);
    meshViewProj_ = glGetUniformLocation(meshProgram_, "uViewProj");
    meshLight_ = glGetUniformLocation(meshProgram_, "uLight");
    meshView_ = glGetUniformLocation(meshProgram_, "uView");
    spriteProgram_ = BuildProgram(kSpriteVertex, kSpriteFragment);
    spriteViewProj_ = glGetUniformLocation(spriteProgram_, "uViewProj");
    spriteRight_ = glGetUniformLocation(spriteProgram_, "uRight");
    spriteUp_ = glGetUniformLocation(spriteProgram_, "uUp");
    skyProgram_ = BuildProgram(kSkyVertex, kSkyFragment);
    skyInverse_ = glGetUniformLocation(skyProgram_, "uInverseViewProj");
    skyHasCamera_ = glGetUniformLocation(skyProgram_, "uHasCamera");

    glGenBuffers(1, &instanceBuffer_);
    glGenBuffers(1, &spriteBuffer_);
    glGenBuffers(1, &quadBuffer_);
    // Two triangles covering -1 to 1, used unchanged as clip-space corners by the sky and as
    // sprite corners by the sprite shader.
    const float quad[] = {-1, -1, 1, -1, 1, 1, -1, -1, 1, 1, -1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, quadBuffer_);
    glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);

    glGenVertexArrays(1, &skyVao_);
    glBindVertexArray(skyVao_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);

    glGenVertexArrays(1, &spriteVao_);
    // The attribute call below records whichever array buffer is bound at that moment, so
    // quadBuffer_ has to stay bound through both vertex array setups. The per-instance sprite
    // attributes are added in DrawSprites.
    glBindVertexArray(spriteVao_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glBindVertexArray(0);

    // Starting room only: the lists still grow when a frame needs more, and clearing them each
    // frame keeps the memory.
    instances_.reserve(4096);
    sorted_.reserve(4096);
    pending_.reserve(4096);
    frameMeshes_.reserve(4096);
    sprites_.reserve(1024);
    badgeSprites_.reserve(64);
    actors_.reserve(256);
    badges_.reserve(64);
}

// Must run while the GL context that made these objects is still current.
WorldRenderer::~WorldRenderer() {
    for (auto& [mesh, gpu] : meshes_) {
        glDeleteVertexArrays(1, &gpu.vao);
        glDeleteBuffers(1, &gpu.vertices);
        glDeleteBuffers(1, &gpu.indices);
    }
    glDeleteVertexArrays(1, &skyVao_);
    glDeleteVertexArrays(1, &spriteVao_);
    GLuint buffers[] = {instanceBuffer_, spriteBuffer_, quadBuffer_};
    glDeleteBuffers(3, buffers);
    glDeleteProgram(meshProgram_);
    glDeleteProgram(spriteProgram_);
    glDeleteProgram(skyProgram_);
}

// Collects first and draws afterwards, because batching needs the complete instance list and an
// actor's arms need the body colour found deeper in its subtree. Opaque meshes go before the sky,
// which fills just the uncovered pixels, and blended sprites go last so that they mix with the
// finished picture.
void WorldRenderer::Draw(engine::Engine& engine, glm::ivec2 size) {
    stats_ = {};
    instances_.clear();
    pending_.clear();
    frameMeshes_.clear();
    sprites_.clear();
    badgeSprites_.clear();
    actors_.clear();
    badges_.clear();
    time_ = static_cast<float>(engine.time().time);

    glViewport(0, 0, size.x, size.y);
    glClearColor(0.8f, 0.9f, 0.97f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    engine::Camera* camera = engine::Camera::main();
    hasCamera_ = camera != nullptr;
    if (camera) viewProjection_ = camera->projectionMatrix() * camera->worldToCameraMatrix();
    // With no camera there is nothing to project, so only the sky gradient is drawn. The matrix
    // left from an earlier frame does no harm, as the sky shader ignores world height in this
    // case.
    if (!camera) {
        DrawSky();
        return;
    }
    const engine::Transform* ct = camera->transform();
    cameraRight_ = ct->right();
    cameraUp_ = ct->up();
    cameraForward_ = ct->forward();
    // The view's six planes (inside: dot(plane, point) >= 0), from the rows of the matrix.
    const glm::mat4 m = glm::transpose(viewProjection_);
    // After the transpose m[i] is a row of the matrix, so dot(m[3] + m[0], point) is clip w + x,
    // which is not negative exactly when the point is inside the x = -w side. The other planes
    // follow the same way for y and z. They are not normalised, which SphereVisible allows for.
    planes_[0] = m[3] + m[0];
    planes_[1] = m[3] - m[0];
    planes_[2] = m[3] + m[1];
    planes_[3] = m[3] - m[1];
    planes_[4] = m[3] + m[2];
    planes_[5] = m[3] - m[2];

    for (engine::Scene* scene : {&engine.persistentScene(), &engine.activeScene()})
        for (std::size_t i = 0; i < scene->rootCount(); ++i) Visit(scene->root(i), Context{});
    AddActorParts();
    for (const Badge& b : badges_) {
        // An inactive supply without a drawable mesh never received bounds, so there is no place
        // to put its badge.
        if (!b.any) continue;
        const glm::vec3 center = (b.min + b.max) * 0.5f;
        // The badge floats 0.5 above the top of the gathered bounds, centred in x and 0.2 before
        // their lowest z. The 2.0 in w selects the padlock.
        badgeSprites_.push_back({{center.x, b.max.y + 0.5f, b.min.z - 0.2f, 2.0f}, {0.42f, 0.42f, 0, 0}, glm::vec4(1.0f)});
        ++stats_.badges;
    }
    stats_.actors = actors_.size();

    DrawMeshes();
    DrawSky();
    // Shadows and particles blend over the world; badges stay readable over everything.
    const std::size_t badgesFrom = sprites_.size();
    sprites_.insert(sprites_.end(), badgeSprites_.begin(), badgeSprites_.end());
    DrawSprites(0, badgesFrom, true);
    DrawSprites(badgesFrom, sprites_.size(), false);
    stats_.sprites = sprites_.size();
}

// Walks a subtree depth first. The context is passed by value, so what an object sets reaches its
// own meshes and its descendants but never its siblings. Returning early drops the whole subtree,
// not just this object.
void WorldRenderer::Visit(engine::GameObject* go, Context ctx) {
    if (!go->activeInHierarchy() || go->IsDestroying()) return;
    const engine::Transform* t = go->transform();
    // What this object says about its subtree comes first, then its own meshes.
    for (const auto& c : go->components()) {
        engine::Component* comp = c.get();
        if (dynamic_cast<engine::Canvas*>(comp)) return;  // interfaces are the interface renderer's
        if (auto* floor = dynamic_cast<Floor*>(comp)) {
            const glm::vec3 p = t->position();
            ctx.floorY = p.y;
            // One box test can skip a whole floor. The box is wider than the floor's origin and
            // reaches 3 units above its height, leaving room for things that stick out; content
            // placed beyond it would vanish together with the floor.
            if (!BoxVisible(p + glm::vec3(-1.5f, -0.5f, -1.5f), p + glm::vec3(11.0f, floor->Height() + 3.0f, 10.5f))) {
                ++stats_.culled;
                return;
            }
        } else if (dynamic_cast<idle::Actor*>(comp)) {
            ctx.inActor = true;
        } else if (auto* animator = dynamic_cast<engine::Animator*>(comp); animator && animator->enabled() && ctx.inActor && !ctx.posed) {
            // The pose is built in the animator's own space, and only the first enabled animator
            // at or below an actor gets one, so nested animators do not add a second motion. The
            // actor component must be met earlier, on an ancestor or before the animator on the
            // same object. Sleeping is tested before walking and wins if both flags are set.
            glm::mat4 pose(1.0f);
            const float phase = Phase(go);
            if (animator->GetBool("IsSleeping")) {
                pose = glm::translate(pose, {0.0f, -0.04f, 0.0f});
                pose = glm::rotate(pose, 0.32f, {1.0f, 0.0f, 0.0f});
                pose = glm::scale(pose, {1.0f, 0.94f, 1.0f});
            } else if (animator->GetBool("IsWalking")) {
                // The absolute value lifts the body twice per sine cycle, once for each step,
                // while the signed value rolls it left and right. At 9 radians per second a cycle
                // takes about 0.7 seconds.
                const float s = std::sin(time_ * 9.0f + phase);
                pose = glm::translate(pose, {0.0f, std::abs(s) * 0.07f, 0.0f});
                pose = glm::rotate(pose, s * 0.06f, {0.0f, 0.0f, 1.0f});
            } else {
                // Idle breathing.
                pose = glm::scale(pose, {1.0f, 1.0f + 0.012f * std::sin(time_ * 2.5f + phase), 1.0f});
            }
            // Going to local space, posing there and coming back gives a world-space matrix that
            // can be put in front of any descendant's world matrix. The whole figure thus moves as
            // one piece without its transforms being changed.
            ctx.pose = t->localToWorldMatrix() * pose * t->worldToLocalMatrix();
            ctx.posed = true;
            // An index rather than a pointer, because actors_ may reallocate as more actors are
            // pushed. It is taken before the push, so it names the entry added on the next line.
            // The grey there stands until a mesh on an object named "Body" supplies the real
            // colour.
            ctx.actor = static_cast<int>(actors_.size());
            actors_.push_back({ctx.pose * t->localToWorldMatrix(), glm::vec4(0.5f), animator->GetBool("isHolding"), ctx.floorY});
        } else if (auto* supply = dynamic_cast<idle::GridObjectSupply*>(comp); supply && !supply->Active()) {
            // Meshes below an inactive supply find this entry through the context, which both dims
            // them and lets them widen the badge's bounds.
            ctx.badge = static_cast<int>(badges_.size());
            badges_.push_back({});
        } else if (auto* particles = dynamic_cast<engine::ParticleSystem*>(comp); particles && particles->isPlaying()) {
            AddParticles(go, particles->time(), particles->duration, particles->loop);
        } else if (auto* item = dynamic_cast<idle::items::Item*>(comp); item && item->enabled()) {
            // The shadow's radius is 0.6 of the item's longer horizontal side, but at least 0.12
            // so small items keep one: a size of 1 by 0.5 gives 0.6.
            AddShadow(t->position(), std::max(0.12f, 0.6f * std::max(item->Size().x, item->Size().z)), t->position().y - ctx.floorY);
        }
    }
    // A second pass, so that a mesh listed before the animator or supply on the same object still
    // gets its pose and dimming.
    for (const auto& c : go->components()) {
        auto* renderer = dynamic_cast<engine::MeshRenderer*>(c.get());
        if (!renderer || !renderer->enabled() || !renderer->mesh() || !renderer->sharedMaterial()) continue;
        glm::mat4 model = t->localToWorldMatrix();
        if (ctx.posed) model = ctx.pose * model;
        glm::vec4 color = renderer->sharedMaterial()->color;
        if (ctx.actor >= 0 && go->GetName() == "Body") actors_[static_cast<std::size_t>(ctx.actor)].body = color;
        if (ctx.badge >= 0) {
            color = Dimmed(color);
            const engine::Bounds b = renderer->bounds();
            Badge& badge = badges_[static_cast<std::size_t>(ctx.badge)];
            // The first mesh sets the bounds outright, since merging with an empty entry would
            // pull in its starting values. This happens before culling, so the badge does not
            // shift when part of the object leaves the view.
            badge.min = badge.any ? glm::min(badge.min, b.min()) : b.min();
            badge.max = badge.any ? glm::max(badge.max, b.max()) : b.max();
            badge.any = true;
        }
        AddMesh(DrawnMesh(renderer->mesh()), model, color);
    }
    for (std::size_t i = 0; i < go->childCount(); ++i) Visit(go->child(i), ctx);
}

// For each plane, tests the box corner lying furthest along the plane's normal; if even that one
// is outside, the whole box is. For a normal of (1, 0, -1) that corner takes max.x and min.z. A
// box near an edge of the view may pass without being visible, which costs some drawing but loses
// nothing.
bool WorldRenderer::BoxVisible(const glm::vec3& min, const glm::vec3& max) const {
    for (const glm::vec4& p : planes_) {
        const glm::vec3 far(p.x >= 0 ? max.x : min.x, p.y >= 0 ? max.y : min.y, p.z >= 0 ? max.z : min.z);
        if (p.x * far.x + p.y * far.y + p.z * far.z + p.w < 0) return false;
    }
    return true;
}

bool WorldRenderer::SphereVisible(const glm::vec3& center, float radius) const {
    for (const glm::vec4& p : planes_) {
        const float len = glm::length(glm::vec3(p));
        // The planes keep their raw length, so the radius is scaled to match. For the plane (2, 0,
        // 0, 4) and a sphere at x = -3 with radius 1.5, the left side is -2 and the limit -3, so
        // the sphere still counts as visible.
        if (glm::dot(glm::vec3(p), center) + p.w < -radius * len) return false;
    }
    return true;
}

// Culls one mesh and queues it. The instance, its pending entry and its shared pointer are pushed
// together, so a pending index addresses both instances_ and frameMeshes_. The shared pointer also
// keeps the mesh alive while pending_ holds its raw address.
void WorldRenderer::AddMesh(const engine::MeshPtr& mesh, const glm::mat4& model, const glm::vec4& color) {
    const engine::Bounds local = mesh->bounds();
    const glm::vec3 center = glm::vec3(model * glm::vec4(local.center, 1.0f));
    const glm::vec3 e = local.extents();
    // Adding the scaled extents overestimates the sphere for the cost of three lengths: extents of
    // 0.5 under scales 2, 1, 1 give 2.0, where the half diagonal is about 1.22. Rotation does not
    // affect it.
    const float radius = std::abs(e.x) * glm::length(glm::vec3(model[0])) + std::abs(e.y) * glm::length(glm::vec3(model[1])) +
                         std::abs(e.z) * glm::length(glm::vec3(model[2]));
    if (!SphereVisible(center, radius)) {
        ++stats_.culled;
        return;
    }
    pending_.push_back({mesh.get(), static_cast<std::uint32_t>(instances_.size())});
    instances_.push_back({model, color});
    frameMeshes_.push_back(mesh);
}

void WorldRenderer::AddShadow(const glm::vec3& at, float radius, float height) {
    // Heights outside this range get no shadow; the small negative allowance keeps one for things
    // sunk slightly into the floor. At height 1.5 the shadow has half its strength (alpha 0.25)
    // and 1.45 times its radius.
    if (height < -0.2f || height > 3.0f) return;
    const float fade = 1.0f - std::clamp(height / 3.0f, 0.0f, 1.0f);
    const float r = radius * (1.0f + 0.3f * std::max(height, 0.0f));
    const float flat = std::max(std::abs(cameraForward_.y), 0.2f);
    // Subtracting the height drops the shadow to the floor, and the extra 0.02 keeps it from
    // fighting the floor's surface in the depth test.
    sprites_.push_back({{at.x, at.y - std::max(height, 0.0f) + 0.02f, at.z, 0.0f}, {r, r * flat, 0, 0}, {0.05f, 0.06f, 0.1f, 0.5f * fade}});
}

void WorldRenderer::AddParticles(const engine::GameObject* go, float runTime, float duration, bool loop) {
    const glm::vec3 at = go->transform()->position();
    if (loop) {
        // Slow drifting dots (a sleeper's breath).
        for (int i = 0; i < 3; ++i) {
            // The three dots run a third of a cycle apart, each rising, growing and fading over
            // about 1.7 seconds before starting again. This uses the game clock, so runTime
            // matters only for the puff below.
            const float k = std::fmod(time_ * 0.6f + static_cast<float>(i) / 3.0f, 1.0f);
            const glm::vec3 p = at + glm::vec3(0.15f * std::sin(k * 6.0f), k * 0.7f, 0.0f);
            sprites_.push_back({{p, 1.0f}, {0.05f + 0.07f * k, 0.05f + 0.07f * k, 0, 0}, {0.75f, 0.85f, 1.0f, 1.0f - k}});
        }
        return;
    }
    // A puff: a ring of soft dots flying out and up, fading.
    const float k = std::clamp(duration > 0 ? runTime / duration : 1.0f, 0.0f, 1.0f);
    for (int i = 0; i < 8; ++i) {
        const float a = static_cast<float>(i) * kPi / 4.0f;
        const glm::vec3 p = at + glm::vec3(std::cos(a) * 0.55f * k, 0.4f + 0.5f * k + 0.15f * std::sin(a), std::sin(a) * 0.3f * k);
        const float s = 0.12f + 0.16f * k;
        sprites_.push_back({{p, 1.0f}, {s, s, 0, 0}, {0.97f, 0.97f, 0.97f, 0.9f * (1.0f - k)}});
    }
}

// Adds arms and a shadow to every posed actor. It must run after the walk, when body colours are
// known, and before DrawMeshes, as the arms join the same instance list. Sharing cube_ lets the
// arms of many actors go out in one draw call.
void WorldRenderer::AddActorParts() {
    for (const Actor& a : actors_) {
        for (float side : {-1.0f, 1.0f}) {
            glm::mat4 arm = a.pose;
            if (a.holding) {
                arm = glm::translate(arm, {side * 0.19f, 0.78f, 0.2f});
                arm = glm::scale(arm, {0.09f, 0.09f, 0.36f});
            } else {
                arm = glm::translate(arm, {side * 0.25f, 0.76f, 0.0f});
                arm = glm::rotate(arm, side * 0.12f, {0.0f, 0.0f, 1.0f});
                arm = glm::scale(arm, {0.09f, 0.42f, 0.09f});
            }
            AddMesh(cube_, arm, a.body * glm::vec4(0.85f, 0.85f, 0.85f, 1.0f));
        }
        // The pose's translation includes the walking hop, so the shadow changes slightly with
        // each step.
        const glm::vec3 feet = glm::vec3(a.pose[3]);
        AddShadow(feet, 0.36f, feet.y - a.floorY);
    }
}

// Returns the mesh's GPU copy, filling it on first use. The map is keyed by address, and an
// address can be reused after a mesh dies, so the weak source must still lead to this same mesh;
// otherwise the existing buffers are refilled. The check compares identity, not contents.
WorldRenderer::GpuMesh& WorldRenderer::Upload(const engine::MeshPtr& mesh) {
    GpuMesh& gpu = meshes_[mesh.get()];
    if (gpu.vao && gpu.source.lock() == mesh) return gpu;
    if (!gpu.vao) {
        glGenVertexArrays(1, &gpu.vao);
        glGenBuffers(1, &gpu.vertices);
        glGenBuffers(1, &gpu.indices);
    }
    gpu.source = mesh;
    // Positions and normals interleaved; a mesh without normals gets flat ones here.
    std::vector<glm::vec3> normals = mesh->normals;
    if (normals.size() != mesh->vertices.size()) {
        // The normals are computed on a copy because the mesh is shared and must stay as it is.
        engine::Mesh flat = *mesh;
        flat.RecalculateNormals();
        normals = flat.normals;
    }
    std::vector<glm::vec3> interleaved;
    interleaved.reserve(mesh->vertices.size() * 2);
    for (std::size_t i = 0; i < mesh->vertices.size(); ++i) {
        interleaved.push_back(mesh->vertices[i]);
        interleaved.push_back(i < normals.size() ? normals[i] : glm::vec3(0, 1, 0));
    }
    glBindVertexArray(gpu.vao);
    glBindBuffer(GL_ARRAY_BUFFER, gpu.vertices);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(glm::vec3)), interleaved.data(), GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec3), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 2 * sizeof(glm::vec3), reinterpret_cast<const void*>(sizeof(glm::vec3)));
    // The index buffer binding is stored in the bound vertex array, so it has to happen before the
    // array is released below. The indices are 32-bit, as the draw call expects.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gpu.indices);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh->triangles.size() * sizeof(std::uint32_t)), mesh->triangles.data(),
                 GL_STATIC_DRAW);
    gpu.indexCount = static_cast<GLsizei>(mesh->triangles.size());
    glBindVertexArray(0);
    return gpu;
}

void WorldRenderer::DrawSky() {
    glEnable(GL_DEPTH_TEST);
    // The sky lies at depth 1.0, the same as the cleared buffer, so a strict less-than test would
    // reject it everywhere.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram_);
    const glm::mat4 inverse = glm::inverse(viewProjection_);
    glUniformMatrix4fv(skyInverse_, 1, GL_FALSE, glm::value_ptr(inverse));
    glUniform1f(skyHasCamera_, hasCamera_ ? 1.0f : 0.0f);
    glBindVertexArray(skyVao_);
    glDrawArrays(GL_TRIANGLES, 0, 6);
    // glClear obeys the depth mask, so leaving it off would stop the next depth clear from
    // working.
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void WorldRenderer::DrawMeshes() {
    if (pending_.empty()) return;
    // Sorting by mesh address makes equal meshes adjacent, giving one draw call per mesh. The
    // order between meshes is arbitrary, which is fine for opaque, depth-tested drawing; the index
    // keeps each batch in the order it was collected.
    std::sort(pending_.begin(), pending_.end(),
              [](const Pending& a, const Pending& b) { return a.mesh != b.mesh ? a.mesh < b.mesh : a.index < b.index; });
    sorted_.clear();
    for (const Pending& p : pending_) sorted_.push_back(instances_[p.index]);
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    if (sorted_.size() > instanceCapacity_) {
        // Growing by half again avoids reallocating whenever a few objects appear: 2000 instances
        // reserve 3000.
        instanceCapacity_ = std::max<std::size_t>(sorted_.size() * 3 / 2, 1024);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_ * sizeof(Instance)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(sorted_.size() * sizeof(Instance)), sorted_.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    // Both sides of a triangle are drawn, and the vertex shader turns normals that point away from
    // the viewer so that back faces are lit too.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glUseProgram(meshProgram_);
    glUniformMatrix4fv(meshViewProj_, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    const glm::vec3 light = glm::normalize(glm::vec3(-0.45f, 0.85f, -0.55f));
    glUniform3fv(meshLight_, 1, glm::value_ptr(light));
    glUniform3fv(meshView_, 1, glm::value_ptr(cameraForward_));
    for (std::size_t start = 0; start < pending_.size();) {
        std::size_t end = start + 1;
        while (end < pending_.size() && pending_[end].mesh == pending_[start].mesh) ++end;
        // sorted_ follows the order of pending_, so start serves as the buffer offset, while
        // frameMeshes_ is still in collection order and needs the stored index. For meshes A, A, B
        // the batches are 0 to 2 and 2 to 3.
        const GpuMesh& gpu = Upload(frameMeshes_[pending_[start].index]);
        glBindVertexArray(gpu.vao);
        InstanceAttributes(instanceBuffer_, start, 2, 3);
        glDrawElementsInstanced(GL_TRIANGLES, gpu.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(end - start));
        ++stats_.drawCalls;
        start = end;
    }
    stats_.instances = pending_.size();
    glBindVertexArray(0);
}

// Draws the sprites in the range from up to, but not including, to. Both calls in a frame write to
// the start of the same buffer; GL runs commands in order, so the earlier draw still sees its own
// data. Sprites blend in list order without sorting.
void WorldRenderer::DrawSprites(std::size_t from, std::size_t to, bool depthTest) {
    if (from >= to) return;
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    // Sized for the whole list rather than this range, so the badge call fits into what the first
    // call allocated.
    if (sprites_.size() > spriteCapacity_) {
        spriteCapacity_ = std::max<std::size_t>(sprites_.size() * 3 / 2, 256);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(spriteCapacity_ * sizeof(Sprite)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>((to - from) * sizeof(Sprite)), sprites_.data() + from);
    if (depthTest) glEnable(GL_DEPTH_TEST);
    else glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // Alpha has its own factors so that an opaque target stays opaque: a + 1 * (1 - a) is 1 for
    // any sprite alpha.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(spriteProgram_);
    glUniformMatrix4fv(spriteViewProj_, 1, GL_FALSE, glm::value_ptr(viewProjection_));
    glUniform3fv(spriteRight_, 1, glm::value_ptr(cameraRight_));
    glUniform3fv(spriteUp_, 1, glm::value_ptr(cameraUp_));
    glBindVertexArray(spriteVao_);
    glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    // Locations 1 to 3 read the sprite's three vec4 fields in order: centre and mode, size,
    // colour. Location 0 keeps stepping per vertex through the quad.
    for (GLuint i = 0; i < 3; ++i) {
        glEnableVertexAttribArray(1 + i);
        glVertexAttribPointer(1 + i, 4, GL_FLOAT, GL_FALSE, sizeof(Sprite), reinterpret_cast<const void*>(i * sizeof(glm::vec4)));
        glVertexAttribDivisor(1 + i, 1);
    }
    glDrawArraysInstanced(GL_TRIANGLES, 0, 6, static_cast<GLsizei>(to - from));
    glBindVertexArray(0);
    glDepthMask(GL_TRUE);
}

}  // namespace desktop
