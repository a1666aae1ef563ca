/*
 * Produces pseudo-random numbers from four 32-bit words of state. Seeding expands one 32-bit seed
 * into those words, NextUInt steps them, and the integer, float and vector draws are built on it,
 * so they advance one shared sequence. Rejected candidates cost extra steps, so the number used
 * per call can vary.
 */
#include "engine/Random.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <random>

namespace engine {
namespace {

std::uint64_t SplitMix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Needs k from 1 to 31: with 0 the right shift would be by 32, which is undefined for a 32-bit
// value.
constexpr std::uint32_t Rotl(std::uint32_t x, int k) { return (x << k) | (x >> (32 - k)); }

}  // namespace

Rng::Rng(std::uint32_t seed) { Seed(seed); }

void Rng::Seed(std::uint32_t seed) {
    std::uint64_t x = seed;
    // SplitMix64 advances x by reference, so the second call gives a different 64-bit value for
    // the other two words.
    const std::uint64_t a = SplitMix64(x);
    const std::uint64_t b = SplitMix64(x);
    state_.s[0] = static_cast<std::uint32_t>(a);
    state_.s[1] = static_cast<std::uint32_t>(a >> 32);
    state_.s[2] = static_cast<std::uint32_t>(b);
    state_.s[3] = static_cast<std::uint32_t>(b >> 32);
    if ((state_.s[0] | state_.s[1] | state_.s[2] | state_.s[3]) == 0) state_.s[0] = 1;  // all-zero never moves
}

void Rng::SetState(const State& state) {
    state_ = state;
    // A caller's state gets the same guard as a seed, so state() afterwards may differ from what
    // was passed in.
    if ((state_.s[0] | state_.s[1] | state_.s[2] | state_.s[3]) == 0) state_.s[0] = 1;
}

std::uint32_t Rng::NextUInt() {
    std::uint32_t* s = state_.s;
    // The result comes from the old s[1], and t must also be taken before the lines below change
    // that word.
    const std::uint32_t result = Rotl(s[1] * 5, 7) * 9;
    const std::uint32_t t = s[1] << 9;
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 11);
    return result;
}

std::uint32_t Rng::Below(std::uint32_t bound) {
    if (bound == 0) return 0;
    // Lemire's multiply-and-reject: no modulo bias, one multiplication in the common case.
    std::uint64_t m = static_cast<std::uint64_t>(NextUInt()) * bound;
    auto low = static_cast<std::uint32_t>(m);
    if (low < bound) {
        // This is 2^32 mod bound. For a bound of 6 it is 4, so low values 0 to 3 are redrawn and
        // each result keeps exactly 715827882 inputs.
        const std::uint32_t threshold = static_cast<std::uint32_t>(-bound) % bound;
        while (low < threshold) {
            m = static_cast<std::uint64_t>(NextUInt()) * bound;
            low = static_cast<std::uint32_t>(m);
        }
    }
    return static_cast<std::uint32_t>(m >> 32);
}

int Rng::Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // Widened first because the span may exceed an int: from -2147483648 to 2147483647 it is
    // 4294967295, which still fits 32 unsigned bits.
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(maxExclusive) - minInclusive);
    return static_cast<int>(static_cast<std::int64_t>(minInclusive) + Below(span));
}

// The top 24 bits fit a float exactly, and dividing by 2^24 - 1 lets the largest draw give exactly
// 1.
float Rng::value() { return static_cast<float>(NextUInt() >> 8) / 16777215.0f; }

float Rng::Range(float min, float maxInclusive) {
    const float r = min + (maxInclusive - min) * value();
    // Rounding may step just past an end; keep the promise that both ends bound the result.
    return std::clamp(r, std::min(min, maxInclusive), std::max(min, maxInclusive));
}

double Rng::RangeD(double min, double maxInclusive) {
    const std::uint64_t bits = (static_cast<std::uint64_t>(NextUInt()) << 32 | NextUInt()) >> 11;
    const double t = static_cast<double>(bits) / 9007199254740991.0;  // 2^53 - 1: both ends reachable
    const double r = min + (maxInclusive - min) * t;
    return std::clamp(r, std::min(min, maxInclusive), std::max(min, maxInclusive));
}

// Rejection from the cube keeps to +, *, / and sqrt, which IEEE arithmetic rounds the same everywhere
// (sin and cos would differ between math libraries).
glm::vec3 Rng::insideUnitSphere() {
    for (;;) {
        const glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        // The ball fills about 52% of the cube, so two tries are usually enough.
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

glm::vec3 Rng::onUnitSphere() {
    for (;;) {
        const glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        const float lengthSquared = glm::dot(p, p);
        // The lower limit keeps the division away from zero and from very short vectors, whose
        // direction would be coarse.
        if (lengthSquared <= 1.0f && lengthSquared > 1e-6f) return p / std::sqrt(lengthSquared);
    }
}

glm::vec2 Rng::insideUnitCircle() {
    for (;;) {
        const glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f) return p;
    }
}

// Seeded once, on first use; later calls return the same generator.
Rng& Random::Global() {
    static Rng rng([] {
        std::random_device device;
        return static_cast<std::uint32_t>(device());
    }());
    return rng;
}

void Random::InitState(std::uint32_t seed) { Global().Seed(seed); }

}  // namespace engine
