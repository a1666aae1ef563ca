/*
 * Keeps one screen state for the whole process and tells listeners when it is set. The setters
 * write the state first and then invoke Changed(), so a handler that reads the screen sees the new
 * values. They invoke it even when the value is the same as before.
 */
#include "engine/Screen.h"

#include <algorithm>

#include <fmt/format.h>

namespace engine {
namespace {
struct ScreenState {
    int width = Screen::kDefaultWidth;
    int height = Screen::kDefaultHeight;
    float dpi = Screen::kDefaultDpi;
    bool hasSafeArea = false;
    ScreenRect safeArea;
};
ScreenState& State() {
    static ScreenState s;
    return s;
}
bool Fits(const ScreenRect& r, int w, int h) {
    return r.x >= 0 && r.y >= 0 && r.width >= 0 && r.height >= 0 && r.xMax() <= static_cast<float>(w) && r.yMax() <= static_cast<float>(h);
}
}  // namespace

std::string ScreenRect::ToString() const { return fmt::format("(x:{:.2f}, y:{:.2f}, width:{:.2f}, height:{:.2f})", x, y, width, height); }

int Screen::width() { return State().width; }
int Screen::height() { return State().height; }
float Screen::dpi() { return State().dpi; }

ScreenRect Screen::safeArea() {
    const ScreenState& s = State();
    if (s.hasSafeArea) return s.safeArea;
    return ScreenRect{0, 0, static_cast<float>(s.width), static_cast<float>(s.height)};
}

void Screen::SetResolution(int width, int height) {
    ScreenState& s = State();
    s.width = std::max(1, width);
    s.height = std::max(1, height);
    // A set area of 1080 x 1800 at the origin survives a change to 1080 x 1920, but is dropped at
    // 1080 x 1280.
    if (s.hasSafeArea && !Fits(s.safeArea, s.width, s.height)) s.hasSafeArea = false;
    Changed().Invoke();
}

void Screen::SetDpi(float dpi) {
    // Zero and negative densities fall back to the default, and so does NaN, which compares false.
    State().dpi = dpi > 0 ? dpi : kDefaultDpi;
    Changed().Invoke();
}

void Screen::SetSafeArea(const ScreenRect& area) {
    ScreenState& s = State();
    s.safeArea = area;
    s.hasSafeArea = true;
    Changed().Invoke();
}

void Screen::ClearSafeArea() {
    State().hasSafeArea = false;
    Changed().Invoke();
}

void Screen::Reset() {
    // Unlike the setters, this does not invoke Changed().
    State() = ScreenState{};
    Changed().Clear();
}

Event<>& Screen::Changed() {
    static Event<> changed;
    return changed;
}

}  // namespace engine
