#pragma once
// Visible interface elements. A graphic belongs to the nearest enabled canvas above it (or on its
// own object); it takes touches when it is a raycast target, its canvas has a TouchReceiver and no
// canvas group above it stops raycasts. Alpha does not matter for touches: a fully faded element
// still catches them, as a transparent cover must.
#include <string>

#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {

class Canvas;
class RectTransform;

class Graphic : public Behaviour {
public:
    const Color& color() const { return color_; }
    void SetColor(const Color& c) { color_ = c; }
    float alpha() const { return color_.a; }
    void SetAlpha(float a) { color_.a = a; }
    // Colour alpha times the alphas of the canvas groups above: what the renderer draws with.
    float EffectiveAlpha() const;

    bool raycastTarget() const { return raycastTarget_; }
    void SetRaycastTarget(bool on) { raycastTarget_ = on; }

    RectTransform* rectTransform() const;
    Canvas* canvas() const;

    void Awake() override;

private:
    Color color_ = Colors::White;
    bool raycastTarget_ = true;
};

class Image final : public Graphic {
public:
    enum class Type { Simple = 0, Filled = 3 };
    // How a filled image shows its share: cut from one side (the origin: left or bottom first)
    // or swept around its centre.
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial360 = 4 };

    // Name of the sprite to draw; empty for none (a plain coloured rectangle).
    const std::string& sprite() const { return sprite_; }
    void SetSprite(std::string name) { sprite_ = std::move(name); }
    Type type() const { return type_; }
    void SetType(Type type) { type_ = type; }
    // Share of a filled image that is drawn, 0..1 (values outside are clamped).
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);
    FillMethod fillMethod() const { return fillMethod_; }
    void SetFillMethod(FillMethod method) { fillMethod_ = method; }
    // 0: from the left (bottom); 1: from the right (top). Radial fills start at the top.
    int fillOrigin() const { return fillOrigin_; }
    void SetFillOrigin(int origin) { fillOrigin_ = origin; }

private:
    std::string sprite_;
    Type type_ = Type::Simple;
    float fillAmount_ = 1.0f;
    FillMethod fillMethod_ = FillMethod::Horizontal;
    int fillOrigin_ = 0;
};

}  // namespace engine
