/*
 * Works out what an element takes from the hierarchy: its faded alpha, its rectangle and its
 * canvas.
 */
#include "engine/ui/Graphic.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

float Graphic::EffectiveAlpha() const { return color_.a * GroupAlpha(gameObject()); }

RectTransform* Graphic::rectTransform() const { return RectTransform::Require(gameObject()); }

// The search starts at the element's own object and passes over disabled canvases; null when none
// is enabled.
Canvas* Graphic::canvas() const {
    for (GameObject* go = gameObject(); go; go = go->parent())
        if (auto* c = go->GetComponent<Canvas>(); c && c->enabled()) return c;
    return nullptr;
}

void Graphic::Awake() { RectTransform::Require(gameObject()); }

void Image::SetFillAmount(float amount) { fillAmount_ = std::clamp(amount, 0.0f, 1.0f); }

}  // namespace engine
