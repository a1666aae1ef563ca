#pragma once
// `tower sim --runs N`: the same simulation for seeds seed .. seed+N-1, each in its own `tower sim`
// process (at most `jobs` at a time), the single reports combined into an ensemble report.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

namespace sim {

struct RunsRequest {
    double seconds = 600;
    std::uint32_t seed = 1;
    bool autoplay = false;
    unsigned runs = 1;
    unsigned jobs = 1;
};

// Runs them; on success stores the report in `report` and returns 0, otherwise prints why on
// stderr and returns 1.
int RunEnsemble(const RunsRequest& request, nlohmann::ordered_json& report);

// The number of processors this process may use (at least 1).
unsigned AvailableCores();

}  // namespace sim
