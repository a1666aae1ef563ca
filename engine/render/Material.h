#pragma once
// What a renderer draws its mesh with: a flat colour (the desktop renderer shades it by the
// face's normal). Materials are shared between renderers until one asks for its own copy.
#include <memory>
#include <string>

#include "engine/Color.h"

namespace engine {

struct Material {
    std::string name = "Default";
    Color color = Colors::White;
};

using MaterialPtr = std::shared_ptr<Material>;

inline MaterialPtr MakeMaterial(std::string name, const Color& color) {
    return std::make_shared<Material>(Material{std::move(name), color});
}

}  // namespace engine
