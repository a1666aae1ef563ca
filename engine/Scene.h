#pragma once
// A loaded scene: its name and its root objects. The engine holds the active scene and one
// more, kept across scene loads, for the objects marked with DontDestroyOnLoad.
#include <memory>
#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    std::vector<GameObject*> GetRootGameObjects() const;
    std::size_t rootCount() const { return roots_.size(); }
    // The i-th root, for walks that must not allocate (renderers).
    GameObject* root(std::size_t i) const { return roots_[i].get(); }

private:
    friend class Engine;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    std::vector<std::unique_ptr<GameObject>> roots_;
};

}  // namespace engine
