/*
 * Keeps prefabs in one shared map from name to prefab, filled by Register and emptied by Clear.
 * Find answers an unknown name with null, while Load throws. The map is ordered, so Names and
 * LoadFolder return their results sorted by name.
 */
#include "engine/Prefab.h"

#include <map>

#include "engine/Resources.h"

namespace engine {
namespace {
// The transparent std::less<> lets Find search by string_view without building a string.
std::map<std::string, PrefabPtr, std::less<>>& Registry() {
    static std::map<std::string, PrefabPtr, std::less<>> registry;
    return registry;
}
}  // namespace

void Templates::Register(PrefabPtr prefab) {
    // The name is copied out before the pointer is moved; `prefab` must not be null.
    std::string name = prefab->name;
    Register(std::move(name), std::move(prefab));
}
// Registering a name again replaces its prefab.
void Templates::Register(std::string name, PrefabPtr prefab) { Registry()[std::move(name)] = std::move(prefab); }

PrefabPtr Templates::Find(std::string_view name) {
    auto& r = Registry();
    auto it = r.find(name);
    return it == r.end() ? nullptr : it->second;
}

PrefabPtr Templates::Load(std::string_view name) {
    if (auto p = Find(name)) return p;
    throw ResourceError("unknown template \"" + std::string(name) + "\"");
}

std::vector<std::string> Templates::Names() {
    std::vector<std::string> out;
    for (const auto& [k, v] : Registry()) out.push_back(k);
    return out;
}

std::vector<PrefabPtr> Templates::LoadFolder(std::string_view folder) {
    std::string prefix(folder);
    // The closing slash keeps "ui" from matching "uikit/panel".
    if (!prefix.empty() && prefix.back() != '/') prefix += '/';
    std::vector<PrefabPtr> out;
    for (const auto& [k, v] : Registry())
        if (k.size() > prefix.size() && k.compare(0, prefix.size(), prefix) == 0) out.push_back(v);
    return out;
}

void Templates::Clear() { Registry().clear(); }

}  // namespace engine
