#pragma once
// Visual feedback: the label that rises and fades (the "+$" of every sale) and the ring that
// expands where the screen was tapped.
#include <glm/vec2.hpp>

#include <functional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Routine.h"

namespace engine {
class CanvasGroup;
class Canvas;
class Image;
class RectTransform;
class Text;
}  // namespace engine

namespace screens {

class TextSizer;

class FloatingText final : public engine::Behaviour {
public:
    engine::Ref<engine::CanvasGroup> _cgroup;
    engine::Ref<engine::RectTransform> _rt;
    engine::Ref<engine::Text> _text;
    engine::Ref<TextSizer> _textSizer;
    engine::Ref<engine::Image> _icon;
    std::vector<std::string> _usableSprites;
    // Called with the label when it has faded out; without one the label destroys itself.
    std::function<void(FloatingText*)> onFinished;

    void SetString(std::string txt);
    // An index within the sprites shows that icon; any other (callers pass -1) hides it.
    void SetIcon(int index);
    // Rises by `offset` (and up to `offsetX` sideways) over `duration` with an out-back ease,
    // fades out in 0.3 s and is done (destroyed, or handed to onFinished).
    void StartFloating(float offset, float offsetX, float duration);
};

class ClickWave final : public engine::Behaviour {
public:
    engine::Ref<engine::Canvas> parentCanvas;
    engine::Ref<engine::RectTransform> rect;
    engine::Ref<engine::Image> image;
    float scaleAnimDuration = 0.3f;

    // A new wave at a screen point (pixels), restarting a running one from nothing.
    void SetAnim(glm::vec2 screenPos);
    void Reset();
    void OnDestroy() override { StopWave(); }

private:
    void StopWave();
    engine::Routine WaveRoutine();

    engine::RoutineHandle waveAnimRoutine;
    bool _started = false;
};

}  // namespace screens
