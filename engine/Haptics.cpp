/*
 * Keeps one process-wide switch and a pulse count per kind, created on first use and shared by the
 * static methods.
 */
#include "engine/Haptics.h"

#include <array>

namespace engine {
namespace {
struct HapticState {
    bool enabled = true;
    // Indexed by HapticKind's values 0 to 2 without a check, so a further kind needs a larger
    // array.
    std::array<std::size_t, 3> counts{};
};
HapticState& State() {
    static HapticState s;
    return s;
}
}  // namespace

void Haptics::Play(HapticKind kind) {
    if (State().enabled) ++State().counts[static_cast<int>(kind)];
}
void Haptics::SetEnabled(bool enabled) { State().enabled = enabled; }
bool Haptics::Enabled() { return State().enabled; }
std::size_t Haptics::Count(HapticKind kind) { return State().counts[static_cast<int>(kind)]; }
std::size_t Haptics::Total() {
    std::size_t n = 0;
    for (auto c : State().counts) n += c;
    return n;
}
void Haptics::Reset() { State() = HapticState{}; }

}  // namespace engine
