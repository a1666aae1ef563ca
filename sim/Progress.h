#pragma once
// One line on stderr that says how a long run is going, rewritten in place. Silent for the first
// few seconds of wall time and whenever stderr is not a terminal (logs and pipes stay clean).
#include <chrono>
#include <functional>
#include <string>

namespace sim {

class ProgressLine {
public:
    ProgressLine();  // on when stderr is a terminal
    explicit ProgressLine(bool enabled);
    ~ProgressLine();  // clears the line it wrote
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    // Shows the text `describe` makes, once the run has lasted a few seconds and then a few times
    // a second at most; cheap to call every simulated second.
    void Update(const std::function<std::string()>& describe);
    // Takes the line away so that other output starts on a clean line; the next update redraws it.
    void Clear();
    double WallSeconds() const;

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

// "1:02:03" for seconds, "12:03" under an hour.
std::string ClockText(double seconds);
// "2,430" : a whole number with thousands separators.
std::string GroupedNumber(double value);

}  // namespace sim
