/*
 * Keeps one status line on the terminal and formats the times and numbers shown in such lines.
 * Update decides by the clock whether a redraw is due, and Clear, also run by the destructor,
 * wipes what was drawn.
 */
#include "sim/Progress.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr std::chrono::seconds kQuietStart{3};
constexpr std::chrono::milliseconds kEvery{250};

}  // namespace

ProgressLine::ProgressLine() : ProgressLine(::isatty(STDERR_FILENO) == 1) {}

// `last_` copies `start_`, which works because `start_` is declared before it in the class.
ProgressLine::ProgressLine(bool enabled) : enabled_(enabled), start_(std::chrono::steady_clock::now()), last_(start_) {}

ProgressLine::~ProgressLine() { Clear(); }

void ProgressLine::Clear() {
    if (!shown_) return;
    // Carriage return, then the terminal sequence that erases to the end of the line, so a shorter
    // text leaves no remains of a longer one.
    std::fputs("\r\033[K", stderr);
    shown_ = false;
}

void ProgressLine::Update(const std::function<std::string()>& describe) {
    if (!enabled_) return;
    const auto now = std::chrono::steady_clock::now();
    // Checked before `describe` is called, so a skipped update costs no text building.
    if (now - start_ < kQuietStart || now - last_ < kEvery) return;
    last_ = now;
    shown_ = true;
    const std::string text = describe();
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
}

double ProgressLine::WallSeconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

std::string ClockText(double seconds) {
    // Negative times count as 0 and fractions are dropped: 3723.9 becomes 3723, shown as 1:02:03.
    const auto whole = static_cast<long long>(std::floor(std::max(0.0, seconds)));
    char text[32];
    if (whole >= 3600) std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

std::string GroupedNumber(double value) {
    std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(value))));
    // Commas go in from the right, so the positions still to come don't shift: 1234567 becomes
    // 1234,567 and then 1,234,567.
    for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), ",");
    return value < 0 ? "-" + digits : digits;
}

}  // namespace sim
