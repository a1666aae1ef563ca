/*
 * Finds shops by id through a map built on first use, while the random draw reads the list
 * directly and so never runs the duplicate check.
 */
#include "economy/FloorDictionary.h"

#include "engine/Random.h"

void FloorDictionary::BuildMap() const {
    if (_floorDictBuilt) return;
    std::map<std::string, FloorConfigPtr, std::less<>> map;
    for (const FloorConfigPtr& floor : _availableFloors) {
        if (!floor) throw FloorDictionaryError("the floor dictionary lists an empty shop entry");
        if (!map.emplace(floor->Id(), floor).second) {
            throw FloorDictionaryError("two shops with the id \"" + floor->Id() + "\" in the floor dictionary");
        }
    }
    // Kept only when sound, so a faulty list fails on every lookup rather than once.
    _floorDict = std::move(map);
    _floorDictBuilt = true;
}

const FloorConfigPtr& FloorDictionary::GetFloorConfig(std::string_view id) const {
    BuildMap();
    const auto it = _floorDict.find(id);
    if (it == _floorDict.end()) {
        throw FloorDictionaryError("no shop with the id \"" + std::string(id) + "\" in the floor dictionary");
    }
    // Points into the cached map, which is not rebuilt once it is sound, so later lookups leave
    // the reference valid.
    return it->second;
}

const FloorConfigPtr& FloorDictionary::GetRandomFloor() const {
    if (_availableFloors.empty()) throw FloorDictionaryError("the floor dictionary lists no shop");
    return engine::GetRandom(_availableFloors);
}
