/*
 * Converts a booster's end time between its packed 64-bit number and DateTime.
 */
#include "records/BoosterData.h"

engine::DateTime BoosterData::EndTime() const { return engine::DateTime::FromBinary(endTimestamp); }

void BoosterData::SetEndTime(const engine::DateTime& time) { endTimestamp = time.ToBinary(); }
