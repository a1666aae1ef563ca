/*
 * Gives a test its own copy of an assets folder to edit. The constructor fills a fresh folder, and
 * the destructor deletes it. Patch reads a file, applies the changes and hands the result to
 * Write, which replaces the file whole.
 */
#include "AssetsCopy.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

namespace testsupport {
namespace fs = std::filesystem;

fs::path ProgressionFixtureRoot() {
    // From the build, not __FILE__: a compiler cache may compile sources by relative paths.
    return fs::path(TOWER_TESTS_DIR) / "economy" / "fixtures" / "progression";
}

AssetsCopy::AssetsCopy(const fs::path& source) {
    static std::atomic<int> counter{0};
    // Process id and counter keep copies apart between test processes and within one.
    root_ = fs::temp_directory_path() / ("tower-assets-" + std::to_string(::getpid()) + "-" + std::to_string(counter.fetch_add(1)));
    // Clears what an earlier process with the same id may have left.
    fs::remove_all(root_);
    fs::create_directories(root_);
    fs::copy(source, root_, fs::copy_options::recursive);
}

AssetsCopy::~AssetsCopy() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
}

void AssetsCopy::Write(std::string_view file, std::string_view text) const {
    const fs::path path = root_ / fs::path(std::string(file));
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void AssetsCopy::Patch(std::string_view file, std::string_view jsonPatch) const {
    const fs::path path = root_ / fs::path(std::string(file));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::stringstream text;
    text << in.rdbuf();
    const auto patched = nlohmann::ordered_json::parse(text.str()).patch(nlohmann::ordered_json::parse(jsonPatch));
    Write(file, patched.dump(2));
}

// A file that does not exist is no error here.
void AssetsCopy::Remove(std::string_view file) const { fs::remove(root_ / fs::path(std::string(file))); }

}  // namespace testsupport
