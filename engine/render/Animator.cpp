/*
 * Keeps each animator's parameters as a list of slots found by a name id and a kind. Names become
 * ids in one process-wide table behind a mutex, while the slots themselves have no lock. Setters
 * add the name and the slot when they are new; getters only look up, so asking for an unknown name
 * adds nothing and gives false or 0.
 */
#include "engine/render/Animator.h"

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace engine {
namespace {
// The interned names. Ids only ever get added; a name unknown here has never been set anywhere.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};
// The transparent hash and std::equal_to<> let find take a string_view directly; a std::string is
// built only when a name is added.
struct ParameterNames {
    std::mutex lock;
    std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> ids;
};
ParameterNames& Names() {
    static ParameterNames names;
    return names;
}
// Ids count up from 0, so all ones stays free as a marker until 2^32 - 1 names exist.
constexpr std::uint32_t kUnknownName = ~std::uint32_t{0};
std::uint32_t KnownId(std::string_view name) {
    ParameterNames& names = Names();
    std::lock_guard guard(names.lock);
    auto it = names.ids.find(name);
    return it == names.ids.end() ? kUnknownName : it->second;
}
}  // namespace

std::uint32_t Animator::ParameterId(std::string_view name) {
    ParameterNames& names = Names();
    std::lock_guard guard(names.lock);
    if (auto it = names.ids.find(name); it != names.ids.end()) return it->second;
    // The size before the insert is the next free id: 0 for the first name, 1 for the second. Ids
    // stay unique only while no name is removed.
    const auto next = static_cast<std::uint32_t>(names.ids.size());
    return names.ids.emplace(std::string(name), next).first->second;
}

const Animator::Slot* Animator::Find(std::string_view name, Kind kind) const {
    const std::uint32_t id = KnownId(name);
    if (id == kUnknownName) return nullptr;
    for (const Slot& s : slots_)
        if (s.id == id && s.kind == kind) return &s;
    return nullptr;
}

Animator::Slot* Animator::Find(std::uint32_t id, Kind kind) {
    for (Slot& s : slots_)
        if (s.id == id && s.kind == kind) return &s;
    return nullptr;
}

// The reference points into the vector, so use it before another slot is added.
Animator::Slot& Animator::Take(std::uint32_t id, Kind kind) {
    if (Slot* s = Find(id, kind)) return *s;
    return slots_.emplace_back(Slot{id, kind, false, 0, 0.0f, 0});
}

void Animator::SetBool(std::uint32_t id, bool value) { Take(id, Kind::Bool).on = value; }
bool Animator::GetBool(std::string_view name) const {
    const Slot* s = Find(name, Kind::Bool);
    return s && s->on;
}
void Animator::SetFloat(std::string_view name, float value) { Take(ParameterId(name), Kind::Float).real = value; }
float Animator::GetFloat(std::string_view name) const {
    const Slot* s = Find(name, Kind::Float);
    return s ? s->real : 0.0f;
}
void Animator::SetInteger(std::string_view name, int value) { Take(ParameterId(name), Kind::Integer).whole = value; }
int Animator::GetInteger(std::string_view name) const {
    const Slot* s = Find(name, Kind::Integer);
    return s ? s->whole : 0;
}

void Animator::SetTrigger(std::string_view name) {
    Slot& s = Take(ParameterId(name), Kind::Trigger);
    s.on = true;
    ++s.fired;
}
void Animator::ResetTrigger(std::string_view name) { Take(ParameterId(name), Kind::Trigger).on = false; }
bool Animator::GetTrigger(std::string_view name) const {
    const Slot* s = Find(name, Kind::Trigger);
    return s && s->on;
}
// Firing counts but does not queue: after two SetTrigger calls the first consume returns true, the
// second false, and the count stays 2.
bool Animator::ConsumeTrigger(std::string_view name) {
    const std::uint32_t id = KnownId(name);
    Slot* s = id == kUnknownName ? nullptr : Find(id, Kind::Trigger);
    if (!s || !s->on) return false;
    s->on = false;
    return true;
}
std::size_t Animator::TriggerCount(std::string_view name) const {
    const Slot* s = Find(name, Kind::Trigger);
    return s ? s->fired : 0;
}

}  // namespace engine
