#pragma once
// Seeded random numbers with the game engine's semantics: integer ranges exclude their maximum,
// float ranges include it, `value` lies in [0, 1] with both ends possible.
// The generator is xoshiro128** seeded through splitmix64, so a seed gives the same sequence on
// every platform and standard library (no std::uniform_*_distribution anywhere).
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

namespace engine {

class Rng {
public:
    explicit Rng(std::uint32_t seed);

    void Seed(std::uint32_t seed);
    std::uint32_t NextUInt();
    // Uniform in [0, bound); 0 for a bound of 0. Unbiased.
    std::uint32_t Below(std::uint32_t bound);

    // [minInclusive, maxExclusive); minInclusive when maxExclusive <= minInclusive.
    int Range(int minInclusive, int maxExclusive);
    // Between the two values, both included (either order).
    float Range(float min, float maxInclusive);
    double RangeD(double min, double maxInclusive);
    // [0, 1], both included.
    float value();
    glm::vec3 onUnitSphere();
    glm::vec3 insideUnitSphere();
    glm::vec2 insideUnitCircle();

    struct State {
        std::uint32_t s[4];
        bool operator==(const State&) const = default;
    };
    State state() const { return state_; }
    void SetState(const State& state);

private:
    State state_{};
};

// The process-wide generator the game calls statically. Until InitState is called it starts from a
// seed drawn from the system, so separate runs differ; tests and the headless simulation call
// InitState for repeatable runs.
class Random {
public:
    static void InitState(std::uint32_t seed);
    static Rng& Global();

    static int Range(int minInclusive, int maxExclusive) { return Global().Range(minInclusive, maxExclusive); }
    static float Range(float min, float maxInclusive) { return Global().Range(min, maxInclusive); }
    static double RangeD(double min, double maxInclusive) { return Global().RangeD(min, maxInclusive); }
    static float value() { return Global().value(); }
    static glm::vec3 onUnitSphere() { return Global().onUnitSphere(); }
    static glm::vec3 insideUnitSphere() { return Global().insideUnitSphere(); }
    static glm::vec2 insideUnitCircle() { return Global().insideUnitCircle(); }
};

// A uniformly random element of a list, drawn from the global generator; throws on an empty list.
template <class T>
const T& GetRandom(const std::vector<T>& list) {
    if (list.empty()) throw std::out_of_range("GetRandom: the list is empty");
    return list[Random::Global().Below(static_cast<std::uint32_t>(list.size()))];
}

template <class T>
T& GetRandom(std::vector<T>& list) {
    return const_cast<T&>(GetRandom(static_cast<const std::vector<T>&>(list)));
}

// Fisher-Yates shuffle in place with the global generator.
template <class T>
void Shuffle(std::vector<T>& list) {
    for (std::size_t i = list.size(); i > 1; --i) {
        const std::size_t j = Random::Global().Below(static_cast<std::uint32_t>(i));
        using std::swap;
        swap(list[i - 1], list[j]);
    }
}

}  // namespace engine
