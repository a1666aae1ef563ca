#pragma once
// Runs the `tower` executable built beside the tests and captures what it prints.
#include <string>

namespace testsupport {

struct CliResult {
    int exitCode = -1;
    std::string out;  // stdout
    std::string err;  // stderr
};

// `args` is appended to the executable's path as it stands (the caller quotes what needs it).
CliResult RunTower(const std::string& args);

}  // namespace testsupport
