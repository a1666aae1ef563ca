#pragma once
// Many runs of `tower sim` read as one: per timeline sample the 10th, 50th and 90th percentile of
// money, earned, income and floors across the runs, and per run its floor-purchase times. Works on
// the JSON reports of single runs, wherever they were made.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace sim {

struct RunReport {
    nlohmann::ordered_json id;      // what names the run in the ensemble: {"seed": 3} or {"file": "..."}
    nlohmann::ordered_json report;  // the single run's report as `tower sim` prints it
};

// Thrown for a report that is not a single run's or that does not fit the others.
struct EnsembleError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Linear interpolation between the closest ranks (p in [0, 1]); `values` must not be empty.
double Percentile(std::vector<double> values, double p);

// Times (simulated seconds) of the timeline samples at which the tower had grown, one entry per
// floor bought: a timeline sampled every minute places each purchase within the minute before.
std::vector<double> FloorPurchaseTimes(const nlohmann::ordered_json& timeline);

// The `ensemble` section of the given runs (at least one, all of the same simulated length).
nlohmann::ordered_json EnsembleSection(const std::vector<RunReport>& runs);

}  // namespace sim
