/*
 * Pays for the time the game was closed: a measured income rate times the seconds since the last
 * save. During play, income events fill one meter per floor and Update moves the meters through
 * time; Store writes meters, save time and uncollected offer as JSON. Start reads that record
 * back, Resume uses the save time kept in memory, and both meet the floors before CountAbsence
 * turns the gap into an offer. Meters, fields and event tokens share the floor index, so their
 * order must match.
 */
#include "game/AwayEarnings.h"

#include <algorithm>
#include <cmath>

#include "engine/Clock.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Numbers.h"
#include "engine/Preferences.h"
#include "engine/Resources.h"
#include "game/Floor.h"
#include "game/Tower.h"
#include "idle/PlayField.h"

using engine::Json;
using engine::JsonReader;

AwayEarningsConfig AwayEarningsConfig::Read(const JsonReader& r) {
    r.ExpectObject();
    r.RejectUnknown({"capSeconds", "minimumSeconds", "measureMinutes"});
    AwayEarningsConfig c;
    c.capSeconds = r.DoubleOr("capSeconds", c.capSeconds);
    // Written as a negated comparison because NaN fails such tests and would slip through
    // capSeconds < 0; infinity needs the second test.
    if (!(c.capSeconds >= 0) || !std::isfinite(c.capSeconds)) r.Fail("capSeconds", "expected a number of seconds, 0 or more");
    c.minimumSeconds = r.DoubleOr("minimumSeconds", c.minimumSeconds);
    if (!(c.minimumSeconds >= 0) || !std::isfinite(c.minimumSeconds)) r.Fail("minimumSeconds", "expected a number of seconds, 0 or more");
    c.measureMinutes = r.IntOr("measureMinutes", c.measureMinutes);
    if (c.measureMinutes < 1 || c.measureMinutes > 60) r.Fail("measureMinutes", "expected 1 to 60 minutes");
    return c;
}

AwayEarningsConfig AwayEarningsConfig::Load() {
    if (!engine::Resources::Exists(kResourceName)) return AwayEarningsConfig{};
    return Read(JsonReader(engine::Resources::LoadJson(kResourceName), std::string(kResourceName) + ".json"));
}

// Zero, negative, NaN and infinite amounts are dropped; a single infinite one would spoil the rate
// until its minute was trimmed away.
void FloorIncomeMeter::Add(double amount) {
    if (amount > 0 && std::isfinite(amount)) current += amount;
}

// Adds play time and closes whole minutes. With 50 s under way and current at 30, a 20 s step
// stores 30 as a minute and leaves current at 0 with 10 s running; a 130 s step would store three
// minutes instead: 30, 0 and 0.
void FloorIncomeMeter::Advance(double seconds, int keepMinutes) {
    if (!(seconds > 0)) return;
    currentSeconds += seconds;
    while (currentSeconds >= 60) {
        // A frame that crosses the minute leaves its income in the minute it ends.
        minutes.push_back(current);
        current = 0;
        currentSeconds -= 60;
    }
    const auto keep = static_cast<std::size_t>(std::max(1, keepMinutes));
    if (minutes.size() > keep) minutes.erase(minutes.begin(), minutes.end() - static_cast<std::ptrdiff_t>(keep));
}

// The minute under way counts with its real length. Minutes of 120 and 60 plus 15 earned in the
// last 30 s give 195 / 150 = 1.3 per second.
double FloorIncomeMeter::IncomePerSecond() const {
    double income = current, seconds = currentSeconds;
    for (double m : minutes) {
        income += m;
        seconds += 60;
    }
    return seconds > 0 ? income / seconds : 0.0;
}

// A floor earning 2 per second with a cap of 7200 s brings 14400 for an absence of 10000 s. A
// negative cap counts as 0, and a sum that overflows yields 0 rather than an infinite offer.
double AwaySum(std::span<const AwayFloor> floors, double awaySeconds) {
    if (!(awaySeconds > 0)) return 0;
    double sum = 0;
    for (const AwayFloor& f : floors) {
        if (!f.managed || !(f.incomePerSecond > 0)) continue;
        sum += f.incomePerSecond * std::min(awaySeconds, std::max(0.0, f.capSeconds));
    }
    return std::isfinite(sum) ? sum : 0.0;
}

// ---------------------------------------------------------------------------------------------

namespace {

// "yyyy-MM-ddTHH:mm:ss.fffffffZ": to the tick, so that back-to-back absences lose nothing.
std::string IsoWithTicks(const engine::DateTime& utc) {
    std::string text = utc.ToIso8601();
    // The ticks past the whole second are padded on the left to seven digits: 1234 becomes
    // .0001234, where unpadded digits would read as a far larger fraction.
    const auto fraction = utc.Ticks() % engine::TimeSpan::TicksPerSecond;
    std::string digits = std::to_string(fraction);
    text.insert(text.size() - 1, "." + std::string(7 - digits.size(), '0') + digits);
    return text;
}

}  // namespace

std::string AwayRecord::Write() const {
    Json out = Json::object();
    out["savedAtUtc"] = savedAtUtc ? Json(IsoWithTicks(*savedAtUtc)) : Json(nullptr);
    Json list = Json::array();
    for (const FloorIncomeMeter& m : floors)
        list.push_back(Json{{"minutes", m.minutes}, {"current", m.current}, {"currentSeconds", m.currentSeconds}});
    out["floors"] = std::move(list);
    out["pending"] = Json{{"seconds", pending.seconds}, {"amount", pending.amount}};
    return out.dump();
}

namespace {

double NonNegative(const JsonReader& r, std::string_view key) {
    const double v = r.DoubleOr(key, 0);
    if (!(v >= 0) || !std::isfinite(v)) r.Fail(key, "expected a number, 0 or more");
    return v;
}

}  // namespace

// A bad member throws, so the caller gets a complete record or none; absent members keep their
// empty defaults.
AwayRecord AwayRecord::Read(std::string_view text) {
    const std::string file(Key);
    Json json;
    try {
        json = Json::parse(text);
    } catch (const Json::exception& e) {  // parse errors, and numbers beyond a double
        throw engine::JsonError(file, "", std::string("not JSON: ") + e.what());
    }
    const JsonReader r(json, file);
    r.ExpectObject();
    AwayRecord record;
    if (r.Has("savedAtUtc")) {
        record.savedAtUtc = engine::DateTime::ParseIso8601(r.String("savedAtUtc"));
        if (!record.savedAtUtc) r.Fail("savedAtUtc", "expected a UTC time such as 2026-03-05T10:00:00Z");
    }
    if (r.Has("floors")) {
        for (const JsonReader& item : r.Array("floors").Items()) {
            item.ExpectObject();
            FloorIncomeMeter m;
            if (item.Has("minutes"))
                for (const JsonReader& minute : item.Array("minutes").Items()) {
                    const double v = minute.AsDouble();
                    if (!(v >= 0) || !std::isfinite(v)) minute.Fail("expected an income, 0 or more");
                    m.minutes.push_back(v);
                }
            m.current = NonNegative(item, "current");
            m.currentSeconds = NonNegative(item, "currentSeconds");
            if (m.currentSeconds >= 60) item.Fail("currentSeconds", "expected less than a minute");
            record.floors.push_back(std::move(m));
        }
    }
    if (r.Has("pending")) {
        const JsonReader p = r.Object("pending");
        record.pending.seconds = NonNegative(p, "seconds");
        record.pending.amount = NonNegative(p, "amount");
    }
    return record;
}

std::optional<AwayRecord> AwayRecord::Load() {
    if (!engine::PlayerPrefs::HasKey(Key)) return std::nullopt;
    try {
        return Read(engine::PlayerPrefs::GetString(Key));
    } catch (const std::exception& e) {
        // The measurements start again; the saved game and the money are not affected.
        engine::Log::Error("[AWAY] The stored \"{0}\" could not be used ({1}); nothing is paid for this absence", Key, e.what());
        return std::nullopt;
    }
}

// ---------------------------------------------------------------------------------------------

AwayEarnings::~AwayEarnings() {
    // The handlers capture this object and a field may outlive it, so they are taken off; a field
    // already destroyed is skipped.
    for (std::size_t i = 0; i < _fields.size(); ++i)
        if (idle::PlayField* field = _fields[i].Get()) field->IncomeEarned.Remove(_incomeTokens[i]);
}

// Takes up floors not met yet, so repeated calls do not subscribe twice. It stops at the first
// floor without a play field instead of skipping it, which keeps a floor's place in _fields equal
// to its index.
void AwayEarnings::Meet(Tower& tower) {
    for (int i = static_cast<int>(_fields.size()); i < tower.FloorCount(); ++i) {
        const Floor* floor = tower.GetFloor(i);
        idle::PlayField* field = floor ? floor->Playfield() : nullptr;
        if (!field) return;  // built later; met then
        field->awayCapSeconds.UpdateBaseValue(config.capSeconds, true);
        if (_meters.size() <= static_cast<std::size_t>(i)) _meters.resize(static_cast<std::size_t>(i) + 1);
        const auto index = static_cast<std::size_t>(i);
        // The handler holds the index, not a pointer to the meter, because resizing _meters can
        // move its elements.
        _incomeTokens.push_back(field->IncomeEarned.Add([this, index](double amount) { _meters[index].Add(amount); }));
        _fields.emplace_back(field);
    }
}

void AwayEarnings::Start(Tower& tower) {
    if (auto record = AwayRecord::Load()) {
        _savedAtUtc = record->savedAtUtc;
        _meters = std::move(record->floors);
        _offer = record->pending;
    }
    // The meters must be restored before the floors are met, and the floors met before the absence
    // is counted, since CountAbsence goes through _fields.
    Meet(tower);
    CountAbsence();
    if (HasOffer()) OfferChanged.Invoke();
}

void AwayEarnings::Resume(Tower& tower) {
    Meet(tower);
    // An older offer may still be waiting here, so the event fires just when this absence changed
    // the amount.
    const double before = _offer.amount;
    CountAbsence();
    if (_offer.amount != before) OfferChanged.Invoke();
}

void AwayEarnings::CountAbsence() {
    if (!_savedAtUtc) return;
    const double away = (engine::Clock::UtcNow() - *_savedAtUtc).TotalSeconds();
    // Counted once: the next absence runs from the next save.
    _savedAtUtc.reset();
    _measuredSeconds += away;
    if (away < 0) {
        engine::Log::Warning("[AWAY] The clock is {0} s before the last save: the time away pays nothing",
                             engine::FormatOptionalDecimals(-away, 1));
        return;
    }
    if (away < config.minimumSeconds) return;
    std::vector<AwayFloor> floors;
    for (std::size_t i = 0; i < _fields.size(); ++i) {
        const idle::PlayField* field = _fields[i].Get();
        if (!field) continue;
        floors.push_back({field->HasManager(), _meters[i].IncomePerSecond(), field->awayCapSeconds.Value()});
    }
    const double sum = AwaySum(floors, away);
    engine::Log::Info("[AWAY] Away for {0} s: {1} offered", engine::FormatOptionalDecimals(away, 1),
                      engine::FormatOptionalDecimals(sum, 2));
    if (!(sum > 0)) return;
    // The full time is added, not the capped one, and both figures pile up on an offer still
    // uncollected.
    _offer.seconds += away;
    _offer.amount += sum;
}

void AwayEarnings::Update(Tower& tower, double deltaSeconds) {
    if (_fields.size() < static_cast<std::size_t>(tower.FloorCount())) Meet(tower);
    for (FloorIncomeMeter& m : _meters) m.Advance(deltaSeconds, config.measureMinutes);
}

void AwayEarnings::Store() {
    AwayRecord record;
    record.savedAtUtc = engine::Clock::UtcNow();
    record.floors = _meters;
    record.pending = _offer;
    engine::PlayerPrefs::SetString(AwayRecord::Key, record.Write());
    // Kept in memory as well, so a Resume in the same session counts from this save without
    // reading the record.
    _savedAtUtc = record.savedAtUtc;
}

// The caller pays the returned amount in. A multiplier that is zero, negative or NaN counts as 1;
// an offer of 1520.5 at multiplier 2 gives 3041.
double AwayEarnings::Collect(double multiplier) {
    if (!HasOffer()) return 0;
    const double amount = _offer.amount * (multiplier > 0 ? multiplier : 1);
    // Emptied before the event, so listeners find no offer and a repeated Collect from one of them
    // returns 0.
    _offer = AwayOffer{};
    _collected += amount;
    OfferChanged.Invoke();
    return amount;
}
