#pragma once
// Animation parameters by name, as the game sets them and the renderer reads them to pose a
// model. Bools hold their value; a trigger, once fired, stays readable until something consumes
// it (the renderer when it starts the matching motion, or a test). Floats and integers are kept
// for completeness of what designers may set. Unknown names read as false / 0.
//
// Names are interned once into small ids (ParameterId); callers that set the same parameter
// often (every walk of every actor) keep the id and skip the name. Bools, floats, integers and
// triggers of one name are separate parameters.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/Component.h"

namespace engine {

class Animator final : public Behaviour {
public:
    // The id of a parameter name: the same for a name everywhere and for the whole run.
    static std::uint32_t ParameterId(std::string_view name);

    void SetBool(std::string_view name, bool value) { SetBool(ParameterId(name), value); }
    void SetBool(std::uint32_t id, bool value);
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
    enum class Kind : std::uint8_t { Bool, Float, Integer, Trigger };
    struct Slot {
        std::uint32_t id;
        Kind kind;
        bool on;  // a bool's value; a trigger fired and not consumed
        int whole;
        float real;
        std::size_t fired;  // a trigger's count of fires
    };
    const Slot* Find(std::string_view name, Kind kind) const;
    Slot* Find(std::uint32_t id, Kind kind);
    Slot& Take(std::uint32_t id, Kind kind);

    // An animator has a handful of parameters: a short list searched in order beats a map.
    std::vector<Slot> slots_;
};

}  // namespace engine
