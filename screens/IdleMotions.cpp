/*
 * Computes looping motions from the engine's clock, each frame anew from the rest state taken in
 * Start, so that errors do not add up. The float moves the position and the pulse sets the scale,
 * both from a sine or a curve; the spin alone builds on the previous frame.
 */
#include "screens/IdleMotions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/TransformTweens.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"

namespace screens {
namespace {

float Now() { return static_cast<float>(engine::Time::time()); }

// Mixes each channel on its own and does not limit t; the callers clamp it to 0..1.
engine::Color Blend(const engine::Color& a, const engine::Color& b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

engine::Material* MeshMaterial(engine::GameObject* go) {
    auto* renderer = go->GetComponent<engine::MeshRenderer>();
    return renderer ? &renderer->material() : nullptr;
}

}  // namespace

void SimpleFloat::Start() {
    initialPosition = transform()->localPosition();
    initialScale = transform()->localScale();
    if (_animateColor && (material = MeshMaterial(gameObject()))) initialColor = material->color;
}

void SimpleFloat::Update() {
    const float T = Now();
    float a = 0;
    if (OverrideWithAnimCurve && _floatingCurve) {
        // One sine period, 2π / frequency, moves the curve's input on by 0.5: at frequency 2 and T
        // = π it is 0.5.
        const float c = _floatingCurve->Evaluate(T / std::numbers::pi_v<float> * _floatFreq * 0.25f);
        if (_animateScale) transform()->SetLocalScale({initialScale.x, initialScale.y * std::clamp(c, _minScale, 1.0f), initialScale.z});
        a = c * _floatMag;
        // The glow grows as the curve falls: a value of 0.25 gives three quarters of the glow
        // colour, 1 gives the initial colour.
        if (_animateColor && material) material->color = Blend(initialColor, _glowColor, std::clamp(1 - c, 0.0f, 1.0f));
    } else {
        a = std::sin(T * _floatFreq) * _floatMag;
    }
    transform()->SetLocalPosition(initialPosition + _direction * (magnitudeFactor * (a + _floatingOffset)));
}

void SimpleScale::Start() {
    initialScale = transform()->localScale();
    if (_animateColor && (material = MeshMaterial(gameObject()))) initialColor = material->color;
    _started = true;
}

void SimpleScale::Update() {
    const float T = Now();
    float a = 0;
    if (OverrideWithAnimCurve && _curve) {
        float c = _curve->Evaluate(T / std::numbers::pi_v<float> * _scaleFreq * 0.25f);
        // Inverted before use, so both the size and the tint follow the turned curve.
        if (InvertCurve) c = 1 - c;
        a = _scaleMag * c;
        if (_animateColor && material) material->color = Blend(initialColor, _glowColor, std::clamp(1 - c, 0.0f, 1.0f));
    } else {
        a = std::sin(T * _scaleFreq) * _scaleMag;
    }
    // With an offset of 1, a magnitude of 0.1 and a factor of 1, the sine keeps the scale between
    // 0.9 and 1.1 of rest.
    const float s = magnitudeFactor * (a + _scaleOffset);
    transform()->SetLocalScale(initialScale * _aspect * s);
}

// Without a run of Start, initialScale still has its default and easing to it would resize the
// object.
void SimpleScale::OnDestroy() {
    // The object usually stays (a highlight taken off): it eases back to its rest size.
    if (_started && !gameObject()->IsDestroying()) engine::TweenScale(transform(), initialScale, 0.3);
}

void SimpleRotate::Update() {
    // At 90 degrees per second, a frame of 0.02 s turns the object by 1.8 degrees about the world
    // axis.
    transform()->Rotate(rotateAxis * (_rotatingSpd * static_cast<float>(engine::Time::deltaTime())), engine::Space::World);
}

}  // namespace screens
