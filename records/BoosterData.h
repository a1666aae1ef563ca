#pragma once
// The in-memory record of one running booster. It is not part of the saved game.
#include <any>
#include <cstdint>
#include <map>
#include <string>

#include "engine/DateTime.h"

class BoosterData {
public:
    std::string id;
    // The end time in the packed 64-bit date form (engine::DateTime::ToBinary).
    std::int64_t endTimestamp = 0;
    std::map<std::string, std::any> metadata;  // free data of the booster

    // endTimestamp read as a date and time, and written back.
    engine::DateTime EndTime() const;
    void SetEndTime(const engine::DateTime& time);
};
