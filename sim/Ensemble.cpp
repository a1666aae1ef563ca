/*
 * Combines the JSON reports of several runs into one section, in two passes over the runs. The
 * first checks each report's shape and then that its length and sample times equal those of the
 * first run; the second relies on this and reads the samples by index without further checks. For
 * each sample the values of the runs are gathered into columns, one slot per run, and reduced to
 * percentiles. A misfit ends the work with an EnsembleError naming the run.
 */
#include "sim/Ensemble.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

using nlohmann::ordered_json;

// The label that error messages use for a run. A file name wins over a seed, and an id with
// neither still gets a usable phrase.
std::string Name(const RunReport& run) {
    if (run.id.contains("file")) return run.id["file"].get<std::string>();
    if (run.id.contains("seed")) return "the run of seed " + std::to_string(run.id["seed"].get<long long>());
    return "a run";
}

// Doubles as a check: CheckReport calls it for the exception alone and drops the value.
double Number(const ordered_json& object, const char* key, const std::string& where) {
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) throw EnsembleError(where + ": \"" + key + "\" is missing or not a number");
    return it->get<double>();
}

// Checks the members the ensemble reads, so that a wrong file fails with its name, not a crash.
void CheckReport(const RunReport& run) {
    const std::string name = Name(run);
    const auto& r = run.report;
    // A report that already has an "ensemble" member is itself a combination of runs, so it is
    // turned away here.
    if (!r.is_object() || r.contains("ensemble")) throw EnsembleError(name + ": not the report of a single run of tower sim");
    Number(r, "simulated_seconds", name);
    const auto timeline = r.find("timeline");
    if (timeline == r.end() || !timeline->is_array()) throw EnsembleError(name + ": \"timeline\" is missing or not a list");
    for (std::size_t i = 0; i < timeline->size(); ++i) {
        const auto& sample = (*timeline)[i];
        const std::string where = name + ": timeline[" + std::to_string(i) + "]";
        if (!sample.is_object()) throw EnsembleError(where + ": not an object");
        for (const char* key : {"t", "money", "earned", "floors"}) Number(sample, key, where);
    }
}

// The doubled braces build a JSON object, since each inner pair starts with a string. Percentile
// sorts a copy, so the caller's column keeps its run order.
ordered_json Percentiles(const std::vector<double>& values) {
    return {{"p10", Percentile(values, 0.1)}, {"p50", Percentile(values, 0.5)}, {"p90", Percentile(values, 0.9)}};
}

}  // namespace

// Takes `values` by value because it has to sort them. For {10, 20, 30, 40} and p = 0.9 the rank
// is 0.9 * 3 = 2.7, so the result lies 0.7 of the way from 30 to 40, which is 37.
double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto below = static_cast<std::size_t>(std::floor(rank));
    // Capped at the last index: with p = 1, or with a single value, there is no higher neighbour
    // and the value itself comes back.
    const std::size_t above = std::min(below + 1, values.size() - 1);
    return values[below] + (values[above] - values[below]) * (rank - static_cast<double>(below));
}

// Samples with 0, 1 and 3 floors at t = 0, 60 and 120 give {60, 120, 120}. The highest count so
// far is kept, so a count that drops and recovers adds no second entry.
std::vector<double> FloorPurchaseTimes(const ordered_json& timeline) {
    std::vector<double> times;
    long long floors = 0;  // a fresh game starts without a floor
    for (const auto& sample : timeline) {
        const auto now = sample["floors"].get<long long>();
        for (; floors < now; ++floors) times.push_back(sample["t"].get<double>());
        floors = std::max(floors, now);
    }
    return times;
}

ordered_json EnsembleSection(const std::vector<RunReport>& runs) {
    if (runs.empty()) throw EnsembleError("no runs to combine");
    for (const auto& run : runs) CheckReport(run);
    const auto& first = runs.front().report;
    const double seconds = first["simulated_seconds"].get<double>();
    const auto& times = first["timeline"];
    for (const auto& run : runs) {
        if (run.report["simulated_seconds"].get<double>() != seconds)
            throw EnsembleError(Name(run) + ": simulated " + run.report["simulated_seconds"].dump() + " s where " + Name(runs.front()) +
                                " simulated " + first["simulated_seconds"].dump() + " s");
        const auto& timeline = run.report["timeline"];
        // The sizes are compared first, which keeps the index of the loop below within both
        // timelines.
        bool same = timeline.size() == times.size();
        for (std::size_t i = 0; same && i < times.size(); ++i) same = timeline[i]["t"] == times[i]["t"];
        if (!same) throw EnsembleError(Name(run) + ": its timeline is sampled at other times than " + Name(runs.front()) + "'s");
    }

    ordered_json timeline = ordered_json::array();
    // Overwritten for each sample, with slot r belonging to run r. The columns are reduced
    // separately, so the medians of money and floors at one time may come from different runs.
    std::vector<double> money(runs.size()), earned(runs.size()), floors(runs.size()), income(runs.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const double t = times[i]["t"].get<double>();
        const double before = i == 0 ? 0.0 : times[i - 1]["t"].get<double>();
        for (std::size_t r = 0; r < runs.size(); ++r) {
            const auto& samples = runs[r].report["timeline"];
            money[r] = samples[i]["money"].get<double>();
            earned[r] = samples[i]["earned"].get<double>();
            floors[r] = samples[i]["floors"].get<double>();
            const double earnedBefore = i == 0 ? 0.0 : samples[i - 1]["earned"].get<double>();
            // Income is the growth of `earned` since the previous sample, scaled to a minute: from
            // 100 at t = 60 to 250 at t = 90 it is 150 * 60 / 30 = 300. A first sample at t = 0
            // spans no time and gets 0 instead of a division by zero.
            income[r] = t > before ? (earned[r] - earnedBefore) * 60.0 / (t - before) : 0.0;
        }
        timeline.push_back({{"t", t},
                            {"money", Percentiles(money)},
                            {"earned", Percentiles(earned)},
                            {"income_per_minute", Percentiles(income)},
                            {"floors", Percentiles(floors)}});
    }

    ordered_json perRun = ordered_json::array();
    for (const auto& run : runs) {
        // Starting from the id puts the run's name ahead of its results, as ordered_json keeps
        // insertion order.
        ordered_json entry = run.id;
        for (const char* key : {"money", "earned", "floors", "log_errors"})
            if (run.report.contains(key)) entry[key] = run.report[key];
        entry["floor_purchases"] = FloorPurchaseTimes(run.report["timeline"]);
        perRun.push_back(std::move(entry));
    }
    return {{"timeline", std::move(timeline)}, {"runs", std::move(perRun)}};
}

}  // namespace sim
