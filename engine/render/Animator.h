#pragma once
// Animation parameters by name, as the game sets them and the renderer reads them to pose a
// model. Bools hold their value; a trigger, once fired, stays readable until something consumes
// it (the renderer when it starts the matching motion, or a test). Floats and integers are kept
// for completeness of what designers may set. Unknown names read as false / 0.
#include <cstddef>
#include <map>
#include <string>
#include <string_view>

#include "engine/Component.h"

namespace engine {

class Animator final : public Behaviour {
public:
    void SetBool(std::string_view name, bool value);
    bool GetBool(std::string_view name) const;
    void SetFloat(std::string_view name, float value);
    float GetFloat(std::string_view name) const;
    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;

    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    // True while the trigger is fired and not consumed.
    bool GetTrigger(std::string_view name) const;
    // Reads the trigger and clears it; true when it was fired.
    bool ConsumeTrigger(std::string_view name);
    // How often the trigger was fired since the animator was made (consumed or not).
    std::size_t TriggerCount(std::string_view name) const;

    // Playback speed (1 normal, 0 frozen).
    float speed = 1.0f;

private:
    std::map<std::string, bool, std::less<>> bools_;
    std::map<std::string, float, std::less<>> floats_;
    std::map<std::string, int, std::less<>> ints_;
    std::map<std::string, bool, std::less<>> triggers_;
    std::map<std::string, std::size_t, std::less<>> triggerCounts_;
};

}  // namespace engine
