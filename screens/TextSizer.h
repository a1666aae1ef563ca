#pragma once
// Fits a rectangle (a label's background) to the size of its text, with padding and bounds per
// axis. It refits only when the text, its own size, the fitted axes or a Refresh request changed
// since the last fit, so an unchanged label costs a string compare per frame.
#include <glm/vec2.hpp>

#include <limits>
#include <string>

#include "engine/Component.h"

namespace engine {
class RectTransform;
class Text;
}  // namespace engine

namespace screens {

class TextSizer : public engine::Behaviour {
public:
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Both = 3 };

    engine::Ref<engine::Text> Text;
    bool ResizeTextObject = true;
    glm::vec2 Padding{0.0f};
    glm::vec2 MaxSize{1000.0f, std::numeric_limits<float>::infinity()};
    glm::vec2 MinSize{0.0f};
    Mode ControlAxes = Mode::Both;

    virtual void Refresh();
    void RefreshImmediate();

    void Start() override { Refresh(); }
    void Update() override;

    // Fits done so far (for tests that check an unchanged label does no work).
    int FitCount() const { return _fits; }

protected:
    virtual float MinX() const;
    virtual float MinY() const;
    virtual float MaxX() const;
    virtual float MaxY() const;

private:
    bool Controls(Mode axis) const { return (static_cast<int>(ControlAxes) & static_cast<int>(axis)) != 0; }
    void LookUp();

    std::string _lastText;
    Mode _lastControlAxes = Mode::None;
    glm::vec2 _lastSize{0.0f};
    bool _forceRefresh = false;
    bool _isTextNull = true;
    engine::Ref<engine::RectTransform> _textRectTransform;
    engine::Ref<engine::RectTransform> _selfRectTransform;
    int _fits = 0;
};

}  // namespace screens
