#pragma once
// The phone layout every screen of the game is made for: a 1000 x 2000 reference canvas whose
// height decides the scale, so that a taller or wider phone shows the same controls at the same
// places measured from the edges. Touch targets are at least 48 points (1/160 inch each) on the
// smallest phone the game supports, and nothing sits in the band the banner takes at the top.
#include <glm/vec2.hpp>

#include <string>

namespace engine {
class Canvas;
class GameObject;
class RectTransform;
}  // namespace engine

namespace screens {

inline constexpr float kReferenceWidth = 1000;
inline constexpr float kReferenceHeight = 2000;
inline constexpr float kMinTouchPoints = 48;
// Controls are made this many canvas units at least: 48 points on a 720 x 1600 phone at 320 DPI
// (0.8 pixels per canvas unit, 2 pixels per point) are 120 units.
inline constexpr float kMinTouchCanvasUnits = 140;
// The band at the top of the canvas kept clear for a phone banner (90 dp at most) and a notch.
inline constexpr float kBannerBand = 200;

// A root overlay canvas scaled from the reference size by the screen's height, taking touches.
engine::Canvas* CreateReferenceCanvas(std::string name, int sortingOrder);
// The same on an existing object (a template's root).
engine::Canvas* MakeReferenceCanvas(engine::GameObject& go, int sortingOrder);

// The on-screen size of a rectangle in points (1/160 inch), at the screen's DPI.
glm::vec2 SizeInPoints(const engine::RectTransform& rect);

}  // namespace screens
