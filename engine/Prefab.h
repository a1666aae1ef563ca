#pragma once
// Templates (prefabs): a named recipe that builds a fresh object tree each time it is
// instantiated. The builder receives the new root (already placed under its parent) and adds
// components, children and field values; Awake and OnEnable of everything it creates run once
// the whole tree is built, so builders may set fields after AddComponent.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class GameObject;

struct Prefab {
    std::string name;
    std::function<void(GameObject& root)> build;
};
using PrefabPtr = std::shared_ptr<const Prefab>;

inline PrefabPtr MakePrefab(std::string name, std::function<void(GameObject&)> build) {
    return std::make_shared<const Prefab>(Prefab{std::move(name), std::move(build)});
}

// The registry of templates by resource name ("Customer", "FTUE/Guides/PointerText", ...).
class Templates {
public:
    static void Register(PrefabPtr prefab);                    // under prefab->name
    static void Register(std::string name, PrefabPtr prefab);  // under another name
    // Throws ResourceError naming the template when there is none of that name.
    static PrefabPtr Load(std::string_view name);
    static PrefabPtr Find(std::string_view name);  // null when absent
    static bool Has(std::string_view name) { return Find(name) != nullptr; }
    static std::vector<std::string> Names();                            // sorted
    static std::vector<PrefabPtr> LoadFolder(std::string_view folder);  // names under "folder/", sorted
    static void Clear();
};

}  // namespace engine
