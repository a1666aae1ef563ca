#pragma once
// A configuration asset that remote configuration may override by key.
//
// Value() gives the kept instance, or else makes it: when `remoteKey` is set and the remote
// configuration service is ready, the text under that key is fetched; otherwise, or when the text
// cannot be used, the instance is a private copy of the default asset.
//
// The fetched text is outside input, so it is applied only in a form that cannot break the game:
//  - it must be a JSON object of at most RemoteOverride::MaxTextSize bytes;
//  - it is merged as a JSON merge patch (RFC 7386) over the asset's own designer data, so an
//    override names only what it changes ({"nextProductMultiplier": 18} and nothing else);
//  - the merged document is read by the asset's own reader, with every check that the shipped
//    data passes (unknown members, kinds, ranges, ids, product positions, formulas limited to the
//    level language);
//  - all or nothing: any problem keeps the default copy and logs a "[CONFIG]" warning naming the key
//    and the problems. The override never touches the default asset itself.
#include "engine/Json.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kavo {
class IRemoteConfigManager;
}

class FloorDictionary;
class GameProgressionConfig;

class RemoteOverride {
public:
    static constexpr std::size_t MaxTextSize = 64 * 1024;

    // The default data with the text under `key` merged over it; none when the service is missing
    // or not ready, has no text under the key, or the text is not usable (a warning says why).
    static std::optional<engine::Json> Fetch(kavo::IRemoteConfigManager* remote, std::string_view key, const engine::Json& defaultData);
    // Logs that the override under `key` was refused, with the reason.
    static void Refuse(std::string_view key, std::string_view reason);
    static void Applied(std::string_view key);
    // How the merged document is named in problems: "remote configuration \"key\"".
    static std::string SourceName(std::string_view key);
};

template <class T>
class OverridableConfig {
public:
    // Reads an asset from its designer data; throws (any std::exception) when it has problems.
    using Reader = std::function<std::shared_ptr<const T>(const engine::Json& data, const std::string& source)>;

    OverridableConfig(std::shared_ptr<const T> defaultConfig, engine::Json defaultData, Reader reader, std::string key = {})
        : remoteKey(std::move(key)),
          _defaultConfig(std::move(defaultConfig)),
          _defaultData(std::move(defaultData)),
          _reader(std::move(reader)) {}

    std::string remoteKey;

    // `remote` is the remote configuration service (null: none).
    const T& Value(kavo::IRemoteConfigManager* remote = nullptr) {
        if (_usedValue) return *_usedValue;
        if (!remoteKey.empty() && _reader) {
            if (std::optional<engine::Json> merged = RemoteOverride::Fetch(remote, remoteKey, _defaultData)) {
                try {
                    _usedValue = _reader(*merged, RemoteOverride::SourceName(remoteKey));
                    _overridden = _usedValue != nullptr;
                    if (_overridden) RemoteOverride::Applied(remoteKey);
                } catch (const std::exception& e) {
                    RemoteOverride::Refuse(remoteKey, e.what());
                }
            }
        }
        if (!_usedValue) _usedValue = std::make_shared<const T>(*_defaultConfig);
        return *_usedValue;
    }

    const T& DefaultConfig() const { return *_defaultConfig; }
    // Whether the kept instance came from a remote override.
    bool IsOverridden() const { return _overridden; }

private:
    std::shared_ptr<const T> _defaultConfig;
    engine::Json _defaultData;
    Reader _reader;
    std::shared_ptr<const T> _usedValue;
    bool _overridden = false;
};

// The progression configuration of the game's resources as an overridable asset: its default is
// `defaultConfig`, its designer data the progression file, its reader ProgressionData's.
OverridableConfig<GameProgressionConfig> MakeOverridableProgression(std::shared_ptr<const GameProgressionConfig> defaultConfig,
                                                                    std::shared_ptr<const FloorDictionary> floors, std::string remoteKey);
