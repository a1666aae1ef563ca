#pragma once
// The game's resources: designer data (JSON and text files under the assets folder) and
// templates (prefabs, registered by name in code). Names are resource paths such as
// "ProductDefinitions/burger" or "Data/StackingConfig", never file paths chosen by outside text:
// a name that would leave the assets folder is refused.
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ResourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Resources {
public:
    // The assets folder (default: the source tree's assets/, or $TOWER_ASSETS when set).
    static void SetAssetsRoot(std::filesystem::path root);
    static const std::filesystem::path& AssetsRoot();

    // True for a name made of folder and file parts without "..", absolute parts or backslashes.
    static bool IsSafeName(std::string_view name);

    // Data by name: "Folder/Name" reads Folder/Name.json (LoadJson) or the file as it is (LoadText,
    // trying the name as given, then with ".json" and ".txt"). Parsed JSON is cached; ClearCache
    // drops it (tests that write their own assets call it). Unknown or unsafe names throw
    // ResourceError naming them; JSON that does not parse throws naming the file and the position.
    static const nlohmann::ordered_json& LoadJson(std::string_view name);
    static std::string LoadText(std::string_view name);
    static bool Exists(std::string_view name);
    // Names (without extension) of the data files directly inside a folder, sorted.
    static std::vector<std::string> ListFolder(std::string_view folder);
    // The file a name resolves to (for error messages).
    static std::filesystem::path PathOf(std::string_view name);

    static void ClearCache();
};

// Points the resources at another folder for its lifetime (checks of a designers' copy), then
// back at the folder they pointed at before.
class AssetsRootScope {
public:
    explicit AssetsRootScope(const std::filesystem::path& root) : previous_(Resources::AssetsRoot()) { Resources::SetAssetsRoot(root); }
    ~AssetsRootScope() { Resources::SetAssetsRoot(previous_); }
    AssetsRootScope(const AssetsRootScope&) = delete;
    AssetsRootScope& operator=(const AssetsRootScope&) = delete;

private:
    std::filesystem::path previous_;
};

}  // namespace engine
