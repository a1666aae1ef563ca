// Physics queries and trigger checks at the sizes of a busy tower: ray casts and overlap spheres
// against 1,000 colliders, and whole frames of 200 walking actors with 10 trigger volumes (and
// optionally the 1,000 static colliders beside them).
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

using namespace engine;

namespace {

// Scatters colliders over a tower 20 wide, 60 high, 20 deep; every fifth is a trigger.
void Scatter(int count, std::mt19937& rng) {
    std::uniform_real_distribution<float> x(-10, 10), y(0, 60), z(-10, 10), size(0.2f, 1.5f);
    const int layers[] = {0, Layers::GridObject, Layers::Collectible, Layers::Cell};
    GameObject* floor = GameObject::Create("floor");
    for (int i = 0; i < count; ++i) {
        GameObject* go = GameObject::Create("c", floor->transform());
        go->transform()->SetLocalPosition({x(rng), y(rng), z(rng)});
        go->SetLayer(layers[i % 4]);
        Collider* c = nullptr;
        if (i % 2 == 0) {
            auto* box = go->AddComponent<BoxCollider>();
            box->SetSize(glm::vec3(size(rng), size(rng), size(rng)));
            go->transform()->SetLocalEulerAngles({0, x(rng) * 18, 0});
            c = box;
        } else {
            auto* sphere = go->AddComponent<SphereCollider>();
            sphere->SetRadius(size(rng) * 0.5f);
            c = sphere;
        }
        c->SetIsTrigger(i % 5 == 0);
    }
}

void BM_Raycast1000(benchmark::State& state) {
    Engine engine;
    std::mt19937 rng(7u);
    Scatter(1000, rng);
    std::uniform_real_distribution<float> x(-10, 10), y(0, 60);
    std::vector<Ray> rays;
    for (int i = 0; i < 256; ++i) rays.emplace_back(glm::vec3(x(rng), y(rng), -20), glm::vec3(x(rng) * 0.02f, 0, 1));
    const LayerMask mask = LayerMask::GetMask({"GridObject", "Collectible"});
    std::size_t i = 0, hits = 0;
    for (auto _ : state) {
        RaycastHit hit;
        hits += Physics::Raycast(rays[i++ % rays.size()], hit, 1000, mask, QueryTriggerInteraction::Collide);
        benchmark::DoNotOptimize(hit);
    }
    state.counters["hit%"] = 100.0 * static_cast<double>(hits) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Raycast1000)->Name("physics/Raycast1000");

void BM_OverlapSphere1000(benchmark::State& state) {
    Engine engine;
    std::mt19937 rng(8u);
    Scatter(1000, rng);
    std::uniform_real_distribution<float> x(-10, 10), y(0, 60);
    std::vector<glm::vec3> points;
    for (int i = 0; i < 256; ++i) points.emplace_back(x(rng), y(rng), x(rng));
    const LayerMask mask = LayerMask::GetMask("Collectible");
    std::array<Collider*, 5> buffer{};
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Physics::OverlapSphereNonAlloc(points[i++ % points.size()], 0.25f, buffer, mask, QueryTriggerInteraction::Collide));
    }
}
BENCHMARK(BM_OverlapSphere1000)->Name("physics/OverlapSphere1000");

// Walks back and forth along x through its floor, where the elevator volumes stand.
class Walker : public Behaviour {
public:
    float speed = 1.5f;
    void Update() override {
        glm::vec3 p = transform()->position();
        p.x += speed * static_cast<float>(Time::deltaTime());
        if (p.x > 10 || p.x < -10) speed = -speed;
        transform()->SetPosition(p);
    }
};

class DoorCount : public Behaviour {
public:
    int inside = 0;
    void OnTriggerEnter(Collider*) override { ++inside; }
    void OnTriggerExit(Collider*) override { --inside; }
};

void BM_TriggerFrame(benchmark::State& state) {
    Engine engine;
    std::mt19937 rng(9u);
    if (state.range(0) > 0) Scatter(static_cast<int>(state.range(0)), rng);
    std::uniform_real_distribution<float> x(-10, 10), z(-3, 3);
    for (int i = 0; i < 10; ++i) {
        GameObject* elevator = GameObject::Create("elevator");
        elevator->transform()->SetPosition({0, 6.0f * static_cast<float>(i), 0});
        auto* box = elevator->AddComponent<BoxCollider>();
        box->SetSize({2, 3, 2});
        box->SetIsTrigger(true);
        elevator->AddComponent<DoorCount>();
    }
    for (int i = 0; i < 200; ++i) {
        GameObject* actor = GameObject::Create("actor");
        actor->transform()->SetPosition({x(rng), 6.0f * static_cast<float>(i % 10), z(rng)});
        actor->AddComponent<SphereCollider>()->SetRadius(0.3f);
        actor->AddComponent<Walker>();
    }
    engine.Step(1.0 / 60.0);
    for (auto _ : state) engine.Step(1.0 / 60.0);
    state.counters["contacts"] = static_cast<double>(Physics::World().ContactCount());
}
BENCHMARK(BM_TriggerFrame)->Name("physics/TriggerFrame")->Arg(0)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
