#pragma once
// The timeline of a `tower sim` report drawn as an SVG picture: money and income per minute on a
// log axis, floors on a second axis, 10th-90th percentile bands when the report is an ensemble,
// and a mark where each floor was bought.
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace sim {

struct PlotError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// `report` is one run's report or an ensemble report. Throws PlotError when it has nothing to draw.
std::string TimelineSvg(const nlohmann::ordered_json& report);

}  // namespace sim
