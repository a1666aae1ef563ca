/*
 * Merges a remote text over the default data to make a full configuration document, and binds the
 * progression file and its reader into an overridable asset. Fetch only produces the merged
 * document; OverridableConfig::Value passes it to the reader and reports the outcome through
 * Applied or Refuse. When Fetch returns none, Value falls back to a copy of the default.
 */
#include "economy/OverridableConfig.h"

#include "economy/ProgressionData.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "sdk/Interfaces.h"

std::string RemoteOverride::SourceName(std::string_view key) { return "remote configuration \"" + std::string(key) + "\""; }

void RemoteOverride::Refuse(std::string_view key, std::string_view reason) {
    engine::Log::Warning("[CONFIG] Remote override \"{0}\" ignored, the default is used: {1}", key, reason);
}

void RemoteOverride::Applied(std::string_view key) { engine::Log::Info("[CONFIG] Remote override \"{0}\" applied", key); }

std::optional<engine::Json> RemoteOverride::Fetch(kavo::IRemoteConfigManager* remote, std::string_view key,
                                                  const engine::Json& defaultData) {
    if (!remote || !remote->IsInitalized() || key.empty()) return std::nullopt;
    const std::string text = remote->GetString(key, "");
    if (text.empty()) return std::nullopt;
    // The size is tested before parsing, so an oversized text is never parsed. Exactly 65536 bytes
    // still passes.
    if (text.size() > MaxTextSize) {
        Refuse(key, "the text is " + std::to_string(text.size()) + " bytes, more than " + std::to_string(MaxTextSize));
        return std::nullopt;
    }
    engine::Json patch;
    try {
        patch = engine::ParseJson(text, SourceName(key));
    } catch (const engine::JsonError& e) {
        Refuse(key, e.what());
        return std::nullopt;
    }
    // Under merge patch rules a patch that is not an object would replace the whole document.
    if (!patch.is_object()) {
        Refuse(key, "expected a JSON object of the members to change, found " + engine::KindName(patch));
        return std::nullopt;
    }
    engine::Json merged = defaultData;
    // Objects merge member by member, a null removes its member, and an array is replaced whole.
    merged.merge_patch(patch);
    return merged;
}

OverridableConfig<GameProgressionConfig> MakeOverridableProgression(std::shared_ptr<const GameProgressionConfig> defaultConfig,
                                                                    std::shared_ptr<const FloorDictionary> floors, std::string remoteKey) {
    const std::string name(ProgressionData::ProgressionName);
    engine::Json data = engine::ParseJson(engine::Resources::LoadText(name), name);
    // The reader owns a share of the floor dictionary because it runs later, when Value is first
    // called.
    auto reader = [floors](const engine::Json& document, const std::string& source) {
        return ProgressionData::ReadProgression(document, source, *floors);
    };
    return OverridableConfig<GameProgressionConfig>(std::move(defaultConfig), std::move(data), std::move(reader), std::move(remoteKey));
}
