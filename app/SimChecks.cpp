/*
 * Judges the length of a simulation and removes a temporary profile when a signal ends the
 * process. The flag's text is parsed first and then goes through the same numeric check that
 * callers with a ready number use. The clean-up keeps its paths in static buffers, filled before
 * the handlers are installed, because a signal handler must not allocate.
 */
#include "app/SimChecks.h"

#include <signal.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "engine/Numbers.h"

namespace app {

std::optional<std::string> CheckSimSeconds(double seconds) {
    // NaN fails every comparison, so without this test it would be reported as not above 0.
    if (std::isnan(seconds)) return "--seconds must be a number of seconds, not NaN";
    if (!(seconds > 0)) return "--seconds must be above 0, found " + engine::FormatDouble(seconds);
    if (!(seconds <= kMaxSimSeconds)) {
        return "--seconds is at most 10 years (" + engine::FormatDouble(kMaxSimSeconds) + " seconds), found " +
               engine::FormatDouble(seconds);
    }
    return std::nullopt;
}

std::string SecondsFlagProblem(const std::string& text) {
    double seconds = 0;
    try {
        std::size_t used = 0;
        seconds = std::stod(text, &used);
        // "600s" parses as 600 but uses only 3 of 4 characters, so it is refused.
        if (used != text.size()) return "--seconds must be a number of seconds, found \"" + text + "\"";
    } catch (const std::out_of_range&) {
        // "1e999" ends here: it is a number, but no double can hold it.
        return "--seconds must be above 0 and at most 10 years (" + engine::FormatDouble(kMaxSimSeconds) + " seconds), found " + text;
    } catch (const std::exception&) {
        return "--seconds must be a number of seconds, found \"" + text + "\"";
    }
    return CheckSimSeconds(seconds).value_or("");
}

namespace {

// The handler may only call async-signal-safe functions: the names are made beforehand.
constexpr int kSuffixes = 4;
constexpr std::size_t kMaxPath = 4096;
char gPaths[kSuffixes][kMaxPath];
volatile sig_atomic_t gArmed = 0;
struct sigaction gPrevious[2];
constexpr int kSignals[2] = {SIGINT, SIGTERM};

void OnSignal(int signal) {
    if (gArmed) {
        for (const auto& path : gPaths)
            if (path[0]) ::unlink(path);
    }
    // End as the signal would have: default action, raised again.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

}  // namespace

RemoveOnSignal::RemoveOnSignal(const std::string& path) {
    const char* suffixes[kSuffixes] = {"", "-wal", "-shm", "-journal"};
    for (int i = 0; i < kSuffixes; ++i) {
        const std::string name = path + suffixes[i];
        gPaths[i][0] = '\0';
        // An empty first byte marks a slot the handler skips; a name that does not fit with its
        // terminator leaves it so.
        if (!path.empty() && name.size() < kMaxPath) std::memcpy(gPaths[i], name.c_str(), name.size() + 1);
    }
    gArmed = 1;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &gPrevious[i]);
}

RemoveOnSignal::~RemoveOnSignal() {
    for (int i = 0; i < 2; ++i) sigaction(kSignals[i], &gPrevious[i], nullptr);
    gArmed = 0;
}

}  // namespace app
