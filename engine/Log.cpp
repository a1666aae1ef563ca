/*
 * Keeps the log's sink, per-level counts and minimum level in one shared state. A written line is
 * counted first, then checked against the minimum, then handed to the sink, so the counts include
 * lines that are dropped. A capture swaps in a sink that stores lines, and its destructor puts the
 * earlier sink back, so nested captures must end in reverse order of creation.
 */
#include "engine/Log.h"

#include <array>
#include <cstdio>

namespace engine {
namespace {

void StderrSink(LogLevel level, std::string_view text) {
    static constexpr const char* kPrefix[] = {"", "warning: ", "error: "};
    std::fprintf(stderr, "%s%.*s\n", kPrefix[static_cast<int>(level)], static_cast<int>(text.size()), text.data());
}

struct LogState {
    Log::Sink sink = StderrSink;
    std::array<std::size_t, 3> counts{};
    LogLevel minimum = LogLevel::Info;
};

LogState& State() {
    static LogState state;
    return state;
}

}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    ++s.counts[static_cast<int>(level)];
    if (level < s.minimum) return;
    // An empty sink is allowed: the line is counted and goes nowhere.
    if (s.sink) s.sink(level, text);
}

bool Log::Shows(LogLevel level) { return level >= State().minimum; }
void Log::CountOnly(LogLevel level) { ++State().counts[static_cast<int>(level)]; }

Log::Sink Log::SetSink(Sink sink) {
    auto previous = std::move(State().sink);
    State().sink = std::move(sink);
    return previous;
}

std::size_t Log::Count(LogLevel level) { return State().counts[static_cast<int>(level)]; }
void Log::ResetCounts() { State().counts = {}; }
void Log::SetMinimumLevel(LogLevel level) { State().minimum = level; }

LogCapture::LogCapture() {
    // The text is copied because Emit passes a view of a temporary string.
    previous_ = Log::SetSink([this](LogLevel level, std::string_view text) { lines_.push_back({level, std::string(text)}); });
}
LogCapture::~LogCapture() { Log::SetSink(std::move(previous_)); }

bool LogCapture::Contains(std::string_view text) const { return CountContaining(text) > 0; }
std::size_t LogCapture::CountContaining(std::string_view text) const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.text.find(text) != std::string::npos;
    return n;
}
std::size_t LogCapture::CountLevel(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& l : lines_) n += l.level == level;
    return n;
}

}  // namespace engine
