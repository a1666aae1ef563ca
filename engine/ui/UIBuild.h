#pragma once
// Shorthands for building interface trees in code (templates, tests).
#include <string>

#include "engine/ui/Rect.h"

namespace engine {

class Canvas;
class GameObject;
class RectTransform;
class Transform;

// An object with a RectTransform under `parent` (a root when null).
RectTransform* CreateUIObject(std::string name, Transform* parent = nullptr);

// A root overlay canvas that takes touches, at sorting order `sortingOrder`.
Canvas* CreateOverlayCanvas(std::string name, int sortingOrder = 0);

// Places `rt` with point anchors at `anchor`, its pivot at `pivot`, size `size` at `anchoredPosition`.
void Place(RectTransform* rt, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 size, glm::vec2 anchoredPosition);
// Stretches `rt` over its parent, inset by nothing.
void Stretch(RectTransform* rt);

}  // namespace engine
