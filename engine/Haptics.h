#pragma once
// Haptic feedback service. The desktop has no motor: pulses are counted so that tests and
// reports can see them; a global switch turns them all off.
#include <cstddef>

namespace engine {

enum class HapticKind { Light = 0, Medium = 1, Success = 2 };

class Haptics {
public:
    static void Light() { Play(HapticKind::Light); }
    static void Medium() { Play(HapticKind::Medium); }
    static void Success() { Play(HapticKind::Success); }
    static void Play(HapticKind kind);

    static void SetEnabled(bool enabled);
    static bool Enabled();

    // Pulses played (while enabled) since start or the last Reset.
    static std::size_t Count(HapticKind kind);
    static std::size_t Total();
    static void Reset();  // counts to zero, switch on
};

}  // namespace engine
