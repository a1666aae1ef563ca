#pragma once
// The look of the generated content: one look per goods template and per shop decoration. Art is
// made of flat-shaded primitives, so a look is a shape, a size and colours.
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace content {

enum class GoodsShape {
    Box,   // a parcel, a book, a phone
    Cup,   // a narrow upright block: drinks, cones
    Flat,  // a wide low block: pizza boxes, bread, folded shirts
};

struct GoodsLook {
    std::string name;  // template name, "Items/..."
    GoodsShape shape = GoodsShape::Box;
    glm::vec3 size{0.3f};  // footprint and stacking height, in world units
    glm::vec4 color{1.0f};
    glm::vec4 accent{1.0f};  // a band or lid on top
};

struct EnvironmentLook {
    std::string name;  // template name, "Environments/..."
    glm::vec4 floor{1.0f};
    glm::vec4 wall{1.0f};
    glm::vec4 accent{1.0f};  // shelves, awning and sign
};

const std::vector<GoodsLook>& GoodsLooks();
const std::vector<EnvironmentLook>& EnvironmentLooks();

}  // namespace content
