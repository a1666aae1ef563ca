#pragma once
// A throw-away copy of an assets folder that a test may break one file at a time, and the small
// progression data set the economy tests load.
#include <filesystem>
#include <string_view>

namespace testsupport {

// The progression test data: dictionary, two shops, four products, progression and boosters.
std::filesystem::path ProgressionFixtureRoot();

class AssetsCopy {
public:
    // Copies `source` into a new folder under the system's temporary folder.
    explicit AssetsCopy(const std::filesystem::path& source);
    ~AssetsCopy();  // removes the copy
    AssetsCopy(const AssetsCopy&) = delete;
    AssetsCopy& operator=(const AssetsCopy&) = delete;

    const std::filesystem::path& Root() const { return root_; }

    // `file` is relative to the root ("Shops/cafe.json").
    void Write(std::string_view file, std::string_view text) const;
    // Applies a JSON Patch (RFC 6902) text to a JSON file.
    void Patch(std::string_view file, std::string_view jsonPatch) const;
    void Remove(std::string_view file) const;

private:
    std::filesystem::path root_;
};

}  // namespace testsupport
