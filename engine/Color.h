#pragma once
// Colours are RGBA with components in 0..1, as glm::vec4 (r, g, b, a): tweens and materials treat
// them as plain vectors.
#include <glm/vec4.hpp>

namespace engine {

using Color = glm::vec4;

namespace Colors {
inline constexpr Color White{1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr Color Black{0.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Red{1.0f, 0.0f, 0.0f, 1.0f};
inline constexpr Color Green{0.0f, 1.0f, 0.0f, 1.0f};
}  // namespace Colors

}  // namespace engine
