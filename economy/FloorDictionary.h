#pragma once
// The shop types that can be bought, and the lookup of a saved floor's shop by id.
#include "economy/FloorConfig.h"

#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// An id that no listed shop has, or two listed shops with one id: faults of the configuration.
class FloorDictionaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FloorDictionary {
public:
    FloorDictionary() = default;
    explicit FloorDictionary(std::vector<FloorConfigPtr> availableFloors) : _availableFloors(std::move(availableFloors)) {}

    const std::vector<FloorConfigPtr>& AvailableFloors() const { return _availableFloors; }
    int AvailableFloorCount() const { return static_cast<int>(_availableFloors.size()); }

    // The listed shop with this id. The id map is built on the first call, in list order; it
    // throws FloorDictionaryError for a duplicate id (then and on every later call) or an id
    // that is not listed.
    const FloorConfigPtr& GetFloorConfig(std::string_view id) const;
    // A uniformly random listed shop (engine's global random); throws FloorDictionaryError when
    // none is listed.
    const FloorConfigPtr& GetRandomFloor() const;

private:
    void BuildMap() const;

    std::vector<FloorConfigPtr> _availableFloors;
    mutable std::map<std::string, FloorConfigPtr, std::less<>> _floorDict;
    mutable bool _floorDictBuilt = false;
};
