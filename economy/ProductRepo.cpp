/*
 * Loads product definitions from JSON and keeps them in two maps that live as long as the process.
 * Get looks in the maps first and, on a miss, reads the file through FromJson, which throws at the
 * first fault it meets. A copy is made from the loaded asset, so asking for a copy also stores the
 * original.
 */
#include "economy/ProductRepo.h"

#include <nlohmann/json.hpp>

#include <map>

#include "engine/Resources.h"

namespace idle {

namespace {

struct RepoState {
    std::map<std::string, ProductDefinitionPtr, std::less<>> originals;  // the loaded assets
    std::map<std::string, ProductDefinitionPtr, std::less<>> copies;     // the repository's own copies
};

RepoState& State() {
    // Built on the first call, so it does not depend on the order of static initialisation.
    static RepoState state;
    return state;
}

[[noreturn]] void Fail(std::string_view source, std::string_view member, std::string_view what) {
    throw engine::ResourceError(std::string(source) + ": " + std::string(member) + ": " + std::string(what));
}

std::string ReadString(const nlohmann::ordered_json& j, const char* key, std::string_view source, bool required,
                       std::string fallback = {}) {
    auto it = j.find(key);
    // An explicit null counts as a missing member.
    if (it == j.end() || it->is_null()) {
        if (required) Fail(source, std::string("/") + key, "missing (a string is required)");
        return fallback;
    }
    if (!it->is_string()) Fail(source, std::string("/") + key, "must be a string");
    return it->get<std::string>();
}

glm::vec3 ReadVec3(const nlohmann::ordered_json& j, const std::string& path, std::string_view source) {
    if (!j.is_array() || j.size() != 3) Fail(source, path, "must be an array of three numbers");
    glm::vec3 v;
    for (int i = 0; i < 3; ++i) {
        if (!j[static_cast<std::size_t>(i)].is_number()) Fail(source, path + "/" + std::to_string(i), "must be a number");
        v[i] = j[static_cast<std::size_t>(i)].get<float>();
    }
    return v;
}

}  // namespace

ProductDefinitionPtr ProductRepo::FromJson(const nlohmann::ordered_json& json, std::string_view source, std::string_view defaultId) {
    if (!json.is_object()) Fail(source, "/", "a product definition must be a JSON object");
    auto pd = std::make_shared<ProductDefinitionSS>();
    // The file id stands in only for a missing or null productId. An empty string in the file is
    // kept and fails on the next line.
    pd->_productId = ReadString(json, "productId", source, false, std::string(defaultId));
    if (pd->_productId.empty()) Fail(source, "/productId", "must not be empty");
    pd->title = ReadString(json, "title", source, false);
    pd->icon = ReadString(json, "icon", source, false);
    pd->productItemTemplateName = ReadString(json, "productItemTemplate", source, true);
    if (pd->productItemTemplateName.empty()) Fail(source, "/productItemTemplate", "must not be empty");
    if (auto it = json.find("useCustomBounds"); it != json.end() && !it->is_null()) {
        if (!it->is_boolean()) Fail(source, "/useCustomBounds", "must be true or false");
        pd->useCustomBounds = it->get<bool>();
    }
    // The box is read even when useCustomBounds is false. A missing center or size stays at zero.
    if (auto it = json.find("customBounds"); it != json.end() && !it->is_null()) {
        if (!it->is_object()) Fail(source, "/customBounds", "must be an object with \"center\" and \"size\"");
        if (auto c = it->find("center"); c != it->end()) pd->customBounds.center = ReadVec3(*c, "/customBounds/center", source);
        if (auto s = it->find("size"); s != it->end()) pd->customBounds.size = ReadVec3(*s, "/customBounds/size", source);
    } else if (pd->useCustomBounds) {
        Fail(source, "/customBounds", "missing while \"useCustomBounds\" is true");
    }
    return pd;
}

ProductDefinitionPtr ProductRepo::Get(std::string_view productId, bool getOriginal) {
    if (productId.empty()) return nullptr;
    RepoState& state = State();
    if (!getOriginal) {
        if (auto it = state.copies.find(productId); it != state.copies.end()) return it->second;
    }
    ProductDefinitionPtr original;
    if (auto it = state.originals.find(productId); it != state.originals.end()) {
        original = it->second;
    } else {
        const std::string name = "ProductDefinitions/" + std::string(productId);
        const auto& json = engine::Resources::LoadJson(name);  // refuses unsafe names
        // FromJson runs before the map is touched, so a definition that fails leaves no entry
        // behind and the next Get tries again.
        original = FromJson(json, engine::Resources::PathOf(name).string(), productId);
        state.originals.emplace(std::string(productId), original);
    }
    if (getOriginal) return original;
    // The copy is a separate object: code that compares definitions by identity sees it and the
    // original as two products.
    auto copy = std::make_shared<ProductDefinitionSS>(*original);
    state.copies.emplace(std::string(productId), copy);
    return copy;
}

// Definitions held elsewhere stay alive, but a later Get makes new objects that no longer match
// them by identity.
void ProductRepo::Reset() {
    State().originals.clear();
    State().copies.clear();
}

}  // namespace idle
