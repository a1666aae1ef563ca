#pragma once
// Draws the scene's world through its main camera: every mesh renderer, depth-tested, lit by one
// directional light and ambient light on the flat colours of the materials, batched into one
// instanced draw per mesh; floors and renderers outside the view are skipped. On top of the
// plain scene it draws what a phone's art would show: people posed from their animators (a bob
// while walking, arms forward while holding, a slump while sleeping), soft round shadows under
// people and goods, particles as small billboards, and supply stations whose product is not
// opened yet dimmed with a lock badge.
//
// After the first frames a frame allocates nothing: every buffer is kept and reused.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <epoxy/gl.h>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/Mesh.h"

namespace engine {
class Engine;
class GameObject;
class Camera;
}  // namespace engine

namespace desktop {

struct WorldStats {
    std::size_t instances = 0;  // meshes drawn
    std::size_t drawCalls = 0;  // instanced draws of meshes
    std::size_t culled = 0;     // renderers and floors left out as outside the view
    std::size_t sprites = 0;    // shadows, particles and badges
    std::size_t badges = 0;     // lock badges on supply stations not opened yet
    std::size_t actors = 0;     // people posed from their animators
};

class WorldRenderer {
public:
    WorldRenderer();
    ~WorldRenderer();
    WorldRenderer(const WorldRenderer&) = delete;
    WorldRenderer& operator=(const WorldRenderer&) = delete;

    // Draws into the bound frame target of `size` pixels (clearing it first). Without a main
    // camera only the sky is drawn.
    void Draw(engine::Engine& engine, glm::ivec2 size);

    const WorldStats& stats() const { return stats_; }
    // World to clip space of the last frame (world-space canvases are drawn with it).
    const glm::mat4& viewProjection() const { return viewProjection_; }
    bool hasCamera() const { return hasCamera_; }

private:
    struct Instance {
        glm::mat4 model;
        glm::vec4 color;
    };
    struct Pending {
        const engine::Mesh* mesh;
        std::uint32_t index;  // into instances_
    };
    struct Sprite {
        glm::vec4 centerMode;  // xyz, mode (0 ground shadow, 1 soft dot, 2 lock badge)
        glm::vec4 sizeSpin;    // half width, half height, unused, unused
        glm::vec4 color;
    };
    struct Actor {
        glm::mat4 pose;  // posed world matrix of the skin root
        glm::vec4 body{0.5f};
        bool holding = false;
        float floorY = 0;
    };
    struct Badge {
        glm::vec3 min, max;
        bool any = false;
    };
    struct Context {
        glm::mat4 pose{1.0f};  // applied before the world matrix (identity outside posed people)
        bool posed = false;
        bool inActor = false;  // under a customer, employee or manager
        int actor = -1;
        int badge = -1;
        float floorY = 0;
    };
    struct GpuMesh {
        std::weak_ptr<const engine::Mesh> source;
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei indexCount = 0;
    };

    void Visit(engine::GameObject* go, Context ctx);
    bool BoxVisible(const glm::vec3& min, const glm::vec3& max) const;
    bool SphereVisible(const glm::vec3& center, float radius) const;
    void AddMesh(const engine::MeshPtr& mesh, const glm::mat4& model, const glm::vec4& color);
    void AddShadow(const glm::vec3& at, float radius, float height);
    void AddParticles(const engine::GameObject* go, float runTime, float duration, bool loop);
    void AddActorParts();
    GpuMesh& Upload(const engine::MeshPtr& mesh);
    void DrawSky();
    void DrawMeshes();
    void DrawSprites(std::size_t from, std::size_t to, bool depthTest);

    GLuint meshProgram_ = 0, spriteProgram_ = 0, skyProgram_ = 0;
    GLint meshViewProj_ = -1, meshLight_ = -1, meshView_ = -1;
    GLint skyInverse_ = -1, skyHasCamera_ = -1;
    GLint spriteViewProj_ = -1, spriteRight_ = -1, spriteUp_ = -1;
    GLuint instanceBuffer_ = 0, spriteBuffer_ = 0, quadBuffer_ = 0, spriteVao_ = 0, skyVao_ = 0;
    std::size_t instanceCapacity_ = 0, spriteCapacity_ = 0;

    std::unordered_map<const engine::Mesh*, GpuMesh> meshes_;
    std::vector<Instance> instances_, sorted_;
    std::vector<Pending> pending_;
    // Keeps the meshes of this frame alive until drawn (a renderer may drop its mesh meanwhile).
    std::vector<engine::MeshPtr> frameMeshes_;
    std::vector<Sprite> sprites_, badgeSprites_;
    std::vector<Actor> actors_;
    std::vector<Badge> badges_;
    engine::MeshPtr cube_;

    glm::mat4 viewProjection_{1.0f};
    glm::vec4 planes_[6];
    glm::vec3 cameraRight_{1, 0, 0}, cameraUp_{0, 1, 0}, cameraForward_{0, 0, 1};
    float time_ = 0;
    bool hasCamera_ = false;
    WorldStats stats_;
};

}  // namespace desktop
