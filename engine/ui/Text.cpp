/*
 * Answers a label's preferred sizes by asking the current engine's text measurer afresh on each
 * call, with an infinite width standing for no wrapping.
 */
#include "engine/ui/Text.h"

#include <limits>

#include "engine/Engine.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextMeasurer.h"
#include "engine/ui/UISystem.h"

namespace engine {
namespace {
const TextMeasurer& Measurer() { return UISystem::Of(Engine::Current()).textMeasurer(); }
}  // namespace

float Text::preferredWidth() const { return Measurer().Measure(text_, fontSize_, std::numeric_limits<float>::infinity()).x; }

float Text::preferredHeight() const {
    // The height depends on the rectangle's width at this moment, so set the width before asking.
    const float width = wordWrapping_ ? rectTransform()->rect().width : std::numeric_limits<float>::infinity();
    return Measurer().Measure(text_, fontSize_, width).y;
}

glm::vec2 Text::GetPreferredValues(float maxWidth, float /*maxHeight*/) const {
    return Measurer().Measure(text_, fontSize_, wordWrapping_ ? maxWidth : std::numeric_limits<float>::infinity());
}

}  // namespace engine
