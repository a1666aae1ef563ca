#pragma once
// The device's screen: size in pixels, density and the safe area (the part not covered by a notch
// or rounded corners). Process-wide like the device itself; the desktop front end sets it from the
// window, tests set whatever phone they need and Reset() between cases.
#include <string>

#include "engine/Event.h"

namespace engine {

// A rectangle in screen pixels; y is measured from the bottom of the screen.
struct ScreenRect {
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;

    float xMax() const { return x + width; }
    float yMax() const { return y + height; }
    bool Contains(float px, float py) const { return px >= x && px < x + width && py >= y && py < y + height; }
    bool operator==(const ScreenRect&) const = default;
    // "(x:0.00, y:0.00, width:1080.00, height:1920.00)", for log lines.
    std::string ToString() const;
};

class Screen {
public:
    static constexpr int kDefaultWidth = 1080;
    static constexpr int kDefaultHeight = 1920;
    static constexpr float kDefaultDpi = 160;

    static int width();
    static int height();
    static float dpi();
    // The safe area; the whole screen unless one was set.
    static ScreenRect safeArea();

    // A new size keeps an explicitly set safe area only if it still fits; otherwise the safe area
    // follows the screen again. Sizes below one pixel are raised to one.
    static void SetResolution(int width, int height);
    static void SetDpi(float dpi);
    static void SetSafeArea(const ScreenRect& area);
    static void ClearSafeArea();
    // Default phone: 1080 x 1920 at 160 DPI, no notch.
    static void Reset();

    // Raised after any change of size, density or safe area.
    static Event<>& Changed();
};

}  // namespace engine
