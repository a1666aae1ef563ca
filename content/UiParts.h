#pragma once
// Small builders shared by the templates of the start-up and booster canvases: a root canvas that
// scales with the screen and takes touches, and plain images and labels under a parent.
#include <string>

#include "engine/Color.h"

namespace engine {
class GameObject;
class Image;
class Text;
class Transform;
}  // namespace engine

namespace content {

// A screen-space canvas on `root`, scaled from the 1080 x 1920 reference (width and height weigh
// the same), drawn at `sortingOrder` and receiving touches.
void MakeRootCanvas(engine::GameObject& root, int sortingOrder);
engine::Image* AddImage(engine::Transform* parent, std::string name, engine::Color color);
// A centred, word-wrapped label that lets touches through.
engine::Text* AddLabel(engine::Transform* parent, std::string name, std::string text, float size, engine::Color color);

}  // namespace content
