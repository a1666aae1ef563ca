/*
 * Finds named files under one assets folder and returns their text, parsed JSON or path. A name is
 * checked first and then tried with a list of extensions; a refused or unknown name raises
 * ResourceError, which Exists turns into false. The root and the JSON cache share one process-wide
 * state.
 */
#include "engine/Resources.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;
namespace {

struct ResourceState {
    fs::path root;
    // The transparent comparison allows lookup by string_view without building a string. Map
    // entries do not move when others are added, so references handed out by LoadJson survive
    // later loads.
    std::map<std::string, nlohmann::ordered_json, std::less<>> jsonCache;
};

ResourceState& State() {
    static ResourceState s = [] {
        // A variable that is set but empty counts as unset and falls back to the folder fixed at
        // build time.
        ResourceState st;
        if (const char* env = std::getenv("TOWER_ASSETS"); env && *env) st.root = env;
        else st.root = TOWER_ASSETS_DIR;
        return st;
    }();
    return s;
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResourceError("cannot read resource file " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

fs::path Resolve(std::string_view name, std::initializer_list<const char*> extensions) {
    if (!Resources::IsSafeName(name))
        throw ResourceError("refused resource name \"" + std::string(name) + "\": it must stay inside the assets folder");
    const fs::path base = Resources::AssetsRoot() / fs::path(std::string(name));
    for (const char* ext : extensions) {
        fs::path p = base;
        // Appends to the whole name and replaces nothing: "a.b" becomes "a.b.json".
        if (*ext) p += ext;
        std::error_code ec;
        // With an error code, a path that cannot be examined counts as no match and the next
        // extension is tried.
        if (fs::is_regular_file(p, ec)) return p;
    }
    throw ResourceError("unknown resource \"" + std::string(name) + "\" (looked in " + Resources::AssetsRoot().string() + ")");
}

}  // namespace

void Resources::SetAssetsRoot(fs::path root) {
    State().root = std::move(root);
    // Entries are keyed by name alone, so they would answer for the old folder. Clearing them also
    // ends every reference LoadJson has returned.
    State().jsonCache.clear();
}
const fs::path& Resources::AssetsRoot() { return State().root; }

bool Resources::IsSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos || name.find('\0') != std::string_view::npos)
        return false;
    std::size_t start = 0;
    // The <= lets an empty last part be seen: for "a/" the second pass starts at 2, finds nothing
    // and refuses the name.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || part.find(':') != std::string_view::npos) return false;
        start = end + 1;
    }
    return true;
}

const nlohmann::ordered_json& Resources::LoadJson(std::string_view name) {
    auto& cache = State().jsonCache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // Prefers the name with .json added, while LoadText and PathOf try the exact name first.
    const fs::path path = Resolve(name, {".json", ""});
    nlohmann::ordered_json value;
    try {
        value = nlohmann::ordered_json::parse(ReadFile(path));
    } catch (const nlohmann::json::parse_error& e) {
        throw ResourceError(path.string() + ": not valid JSON: " + e.what());
    }
    // Reached only after a successful parse, so a broken file is read again on the next call.
    return cache.emplace(std::string(name), std::move(value)).first->second;
}

std::string Resources::LoadText(std::string_view name) { return ReadFile(Resolve(name, {"", ".json", ".txt"})); }

bool Resources::Exists(std::string_view name) {
    try {
        Resolve(name, {"", ".json", ".txt"});
        return true;
    } catch (const ResourceError&) {
        return false;
    }
}

fs::path Resources::PathOf(std::string_view name) { return Resolve(name, {"", ".json", ".txt"}); }

std::vector<std::string> Resources::ListFolder(std::string_view folder) {
    if (!IsSafeName(folder))
        throw ResourceError("refused resource folder \"" + std::string(folder) + "\": it must stay inside the assets folder");
    const fs::path dir = AssetsRoot() / fs::path(std::string(folder));
    std::vector<std::string> names;
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw ResourceError("unknown resource folder \"" + std::string(folder) + "\"");
    for (const auto& entry : fs::directory_iterator(dir)) {
        // Only the last extension is dropped, so a.json and a.txt both list as "a". Subfolders are
        // not entered.
        if (entry.is_regular_file()) names.push_back(entry.path().stem().string());
    }
    // Directory order is unspecified; sorting makes the result repeatable.
    std::sort(names.begin(), names.end());
    return names;
}

void Resources::ClearCache() { State().jsonCache.clear(); }

}  // namespace engine
