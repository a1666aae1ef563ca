// Physics queries and trigger checks at the sizes of a busy tower: ray casts and overlap spheres
// against 1,000 colliders, whole frames of 200 walking actors with 10 trigger volumes (and
// optionally the 1,000 static colliders beside them), and towers of 10 and 100 floors.
#include "engine/Engine.h"
#include "engine/Transform.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include <array>
#include <cstdint>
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

// A tower of N floors as the game has them: on each floor an elevator volume that hears, a dozen
// solid counters, and a dozen actors (trigger boxes) walking between the elevator and the far
// wall, turning at either end; at the elevator an actor sometimes leaves for a while (its
// collider goes off and comes back, as customers come and go). Reports the cost of one floor in
// one frame: flat in N when a floor costs only what happens on it.
class FloorWalker : public Behaviour {
public:
    float speed = 1.5f;
    int away = 0;  // frames until it comes back
    std::uint32_t seed = 1;
    BoxCollider* body = nullptr;
    void Update() override {
        if (away > 0) {
            if (--away == 0) body->SetEnabled(true);
            return;
        }
        glm::vec3 p = transform()->localPosition();
        p.x += speed * static_cast<float>(Time::deltaTime());
        if (p.x > 9.0f || p.x < 0.0f) {
            speed = -speed;
            transform()->SetLocalRotation(glm::angleAxis(speed > 0 ? 1.5708f : -1.5708f, glm::vec3(0, 1, 0)));
            seed = seed * 1664525u + 1013904223u;
            if (p.x < 0.0f && (seed >> 28) < 6) {
                away = 60 + static_cast<int>(seed >> 26);
                body->SetEnabled(false);
            }
        }
        transform()->SetLocalPosition(p);
    }
};

void BM_TriggerFloors(benchmark::State& state) {
    Engine engine;
    const int floors = static_cast<int>(state.range(0));
    std::mt19937 rng(10u);
    std::uniform_real_distribution<float> x(0, 9), z(-2, 2);
    for (int f = 0; f < floors; ++f) {
        GameObject* floor = GameObject::Create("floor");
        floor->transform()->SetPosition({0, 3.0f * static_cast<float>(f), 0});
        GameObject* elevator = GameObject::Create("elevator", floor->transform());
        auto* volume = elevator->AddComponent<BoxCollider>();
        volume->SetCenter({0, 1, 0});
        volume->SetSize({0.9f, 2, 0.9f});
        volume->SetIsTrigger(true);
        elevator->AddComponent<DoorCount>();
        for (int i = 0; i < 12; ++i) {
            GameObject* counter = GameObject::Create("counter", floor->transform());
            counter->transform()->SetLocalPosition({1.0f + 0.7f * static_cast<float>(i), 0, 2.5f});
            counter->AddComponent<BoxCollider>()->SetSize({0.6f, 0.9f, 0.8f});
        }
        for (int i = 0; i < 12; ++i) {
            GameObject* actor = GameObject::Create("actor", floor->transform());
            actor->transform()->SetLocalPosition({x(rng), 0, z(rng)});
            auto* body = actor->AddComponent<BoxCollider>();
            body->SetCenter({0, 0.7f, 0});
            body->SetSize({0.4f, 1.4f, 0.4f});
            body->SetIsTrigger(true);
            auto* walker = actor->AddComponent<FloorWalker>();
            walker->speed = (i % 2 ? 1.0f : -1.0f) * (1.0f + 0.05f * static_cast<float>(i));
            walker->seed = static_cast<std::uint32_t>(f * 12 + i + 1);
            walker->body = body;
        }
    }
    for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60.0);  // every actor under way
    for (auto _ : state) engine.Step(1.0 / 60.0);
    const double frames = static_cast<double>(state.iterations());
    state.counters["floor_frame"] = benchmark::Counter(frames * floors, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["contacts"] = static_cast<double>(Physics::World().ContactCount());
}
BENCHMARK(BM_TriggerFloors)->Name("physics/TriggerFloors")->Arg(10)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
