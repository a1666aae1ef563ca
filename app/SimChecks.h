#pragma once
// The checks of `tower sim`'s command line that go beyond "is it a number", and the clean-up of the
// temporary profile when the run is stopped by a signal.
#include <optional>
#include <string>

namespace app {

// The longest simulation the command accepts: ten years of game time.
inline constexpr double kMaxSimSeconds = 10.0 * 365 * 24 * 3600;

// What is wrong with a --seconds value, or nothing when it can be run: it must be a number above 0
// and at most ten years.
std::optional<std::string> CheckSimSeconds(double seconds);
// The same for the flag's text as typed (a CLI11 validator: empty when it is sound).
std::string SecondsFlagProblem(const std::string& text);

// While it lives, SIGINT and SIGTERM first remove the files of the profile at `path` (the database
// and its journal files) and then end the process as the signal would have. One at a time.
class RemoveOnSignal {
public:
    explicit RemoveOnSignal(const std::string& path);
    ~RemoveOnSignal();
    RemoveOnSignal(const RemoveOnSignal&) = delete;
    RemoveOnSignal& operator=(const RemoveOnSignal&) = delete;
};

}  // namespace app
