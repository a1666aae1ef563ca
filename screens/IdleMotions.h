#pragma once
// Small motions that keep a still visual alive: a bob along a direction (optionally squashing
// and tinting along a curve), a pulse of the scale, a spin. Each captures its rest state on its
// first frame, so whatever placed the object before (a guide's lift) becomes the rest.
#include <optional>

#include <glm/vec3.hpp>

#include "engine/AnimationCurve.h"
#include "engine/Color.h"
#include "engine/Component.h"

namespace engine {
struct Material;
}

namespace screens {

class SimpleFloat final : public engine::Behaviour {
public:
    float _floatMag = 0;
    float _floatFreq = 0;
    float _floatingOffset = 0;
    glm::vec3 _direction{0, 1, 0};
    std::optional<engine::AnimationCurve> _floatingCurve;
    bool _animateScale = false;
    bool _animateColor = false;
    float _minScale = 0.2f;
    engine::Color _glowColor = engine::Colors::White;
    bool OverrideWithAnimCurve = false;
    float magnitudeFactor = 1;

    void Start() override;
    void Update() override;

private:
    glm::vec3 initialPosition{0.0f}, initialScale{1.0f};
    engine::Color initialColor = engine::Colors::White;
    engine::Material* material = nullptr;
};

class SimpleScale final : public engine::Behaviour {
public:
    float _scaleMag = 0;
    float _scaleFreq = 0;
    float _scaleOffset = 1;
    glm::vec3 _aspect{1, 1, 1};
    std::optional<engine::AnimationCurve> _curve;
    bool _animateColor = false;
    float _minScale = 0.2f;
    engine::Color _glowColor = engine::Colors::White;
    bool OverrideWithAnimCurve = false;
    bool InvertCurve = false;
    float magnitudeFactor = 1;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    glm::vec3 initialScale{1.0f};
    engine::Color initialColor = engine::Colors::White;
    engine::Material* material = nullptr;
    bool _started = false;
};

class SimpleRotate final : public engine::Behaviour {
public:
    float _rotatingSpd = 0;  // degrees per second
    glm::vec3 rotateAxis{0, 1, 0};

    void Update() override;
};

}  // namespace screens
