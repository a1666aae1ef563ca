#pragma once
// Earnings while the game is closed. Every save also stores its UTC time, in the same
// transaction; on the next start or resume the time away is now minus that time. Only floors with
// a manager earn while away, at the income per second they earned over their recent minutes of
// play (measured here, kept with the saved game), for at most the floor's cap ("away_cap",
// designer data; an upgrade may raise it). The sum is an offer: nothing is paid until the player
// collects it, and an offer left uncollected at a quit is offered again at the next start.
//
// Clocks lie: a time away below zero (the clock moved back) pays nothing and is logged.
//
// Record under "away-earnings" (written with "game-data" and "MoneyDouble"):
//   {"savedAtUtc": "2026-03-05T10:00:00.0000000Z",
//    "floors": [{"minutes": [120.5, 98], "current": 14, "currentSeconds": 12.5}, ...],
//    "pending": {"seconds": 7200, "amount": 1520.5}}
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DateTime.h"
#include "engine/Event.h"
#include "engine/Object.h"

class Tower;

namespace engine {
class JsonReader;
}
namespace idle {
class PlayField;
}

// Designer data "Data/AwayEarnings" (every member optional):
//   {"capSeconds": 7200, "minimumSeconds": 60, "measureMinutes": 5}
struct AwayEarningsConfig {
    static constexpr std::string_view kResourceName = "Data/AwayEarnings";

    double capSeconds = 7200;    // base of every floor's "away_cap"
    double minimumSeconds = 60;  // shorter absences (a glance at another app) offer nothing
    int measureMinutes = 5;      // the minutes of play a floor's rate is measured over

    static AwayEarningsConfig Read(const engine::JsonReader& reader);
    // The defaults when the file is absent; a malformed file throws engine::JsonError.
    static AwayEarningsConfig Load();
};

// One floor's income over its recent minutes of play: whole minutes, newest last, and the minute
// under way.
struct FloorIncomeMeter {
    std::vector<double> minutes;
    double current = 0;
    double currentSeconds = 0;

    void Add(double amount);
    void Advance(double seconds, int keepMinutes);
    // 0 before any play was measured.
    double IncomePerSecond() const;
};

struct AwayFloor {
    bool managed = false;
    double incomePerSecond = 0;
    double capSeconds = 0;
};

// Every managed floor's rate times the time away, the time capped by that floor's cap; 0 for a
// time away that is not above zero.
double AwaySum(std::span<const AwayFloor> floors, double awaySeconds);

struct AwayOffer {
    double seconds = 0;  // time away it pays for (uncapped, as the player was away)
    double amount = 0;
};

struct AwayRecord {
    static constexpr std::string_view Key = "away-earnings";

    std::optional<engine::DateTime> savedAtUtc;
    std::vector<FloorIncomeMeter> floors;
    AwayOffer pending;

    std::string Write() const;
    // Throws engine::JsonError (source "away-earnings") for a text that is no such record.
    static AwayRecord Read(std::string_view text);
    // The stored record; none when there is none, or (logged as an error) when it cannot be read.
    static std::optional<AwayRecord> Load();
};

class AwayEarnings {
public:
    AwayEarnings() = default;
    ~AwayEarnings();
    AwayEarnings(const AwayEarnings&) = delete;
    AwayEarnings& operator=(const AwayEarnings&) = delete;

    AwayEarningsConfig config;
    // The offer appeared, grew or was collected.
    engine::Event<> OfferChanged;

    // After the game is loaded and its tower built: the stored measurements and offer, and the
    // time away since the last save.
    void Start(Tower& tower);
    // The application is back from the background: the time away since the pause's save.
    void Resume(Tower& tower);
    // Every frame: meets newly built floors and measures the play time of each floor.
    void Update(Tower& tower, double deltaSeconds);
    // Inside the save's transaction: the save time, the measurements and any uncollected offer.
    void Store();

    bool HasOffer() const { return _offer.amount > 0; }
    const AwayOffer& Offer() const { return _offer; }
    // Takes the offer, times `multiplier`; returns the amount to pay in (0 when there is none).
    double Collect(double multiplier);

    // This session's time away as measured at every start and resume (a clock moved back counts
    // below zero), and what was collected.
    double MeasuredSeconds() const { return _measuredSeconds; }
    double Collected() const { return _collected; }

private:
    void Meet(Tower& tower);
    void CountAbsence();

    std::optional<engine::DateTime> _savedAtUtc;
    std::vector<FloorIncomeMeter> _meters;
    std::vector<engine::Ref<idle::PlayField>> _fields;  // the floors met, by index
    std::vector<engine::EventToken> _incomeTokens;      // on each met floor's IncomeEarned
    AwayOffer _offer;
    double _measuredSeconds = 0;
    double _collected = 0;
};
