#include "engine/render/Animator.h"

namespace engine {
namespace {
template <class M, class V>
void Put(M& map, std::string_view name, V value) {
    if (auto it = map.find(name); it != map.end()) it->second = value;
    else map.emplace(std::string(name), value);
}
template <class M>
auto Read(const M& map, std::string_view name) -> typename M::mapped_type {
    auto it = map.find(name);
    return it == map.end() ? typename M::mapped_type{} : it->second;
}
}  // namespace

void Animator::SetBool(std::string_view name, bool value) { Put(bools_, name, value); }
bool Animator::GetBool(std::string_view name) const { return Read(bools_, name); }
void Animator::SetFloat(std::string_view name, float value) { Put(floats_, name, value); }
float Animator::GetFloat(std::string_view name) const { return Read(floats_, name); }
void Animator::SetInteger(std::string_view name, int value) { Put(ints_, name, value); }
int Animator::GetInteger(std::string_view name) const { return Read(ints_, name); }

void Animator::SetTrigger(std::string_view name) {
    Put(triggers_, name, true);
    Put(triggerCounts_, name, Read(triggerCounts_, name) + 1);
}
void Animator::ResetTrigger(std::string_view name) { Put(triggers_, name, false); }
bool Animator::GetTrigger(std::string_view name) const { return Read(triggers_, name); }
bool Animator::ConsumeTrigger(std::string_view name) {
    auto it = triggers_.find(name);
    if (it == triggers_.end() || !it->second) return false;
    it->second = false;
    return true;
}
std::size_t Animator::TriggerCount(std::string_view name) const { return Read(triggerCounts_, name); }

}  // namespace engine
