#pragma once
// Owner of the focus canvas: a full-screen interface layer above the game's screens, made on
// first use and kept across scene loads. The screens put their screen-space feedback on it (the
// rising money texts); the tutorial's cover and lifted elements belong on it too.
#include "engine/Object.h"
#include "sdk/SceneSingleton.h"

namespace engine {
class Canvas;
}

namespace screens {

class CanvasHighlighter final : public kavo::SceneSingleton<CanvasHighlighter> {
public:
    int DefaultSortOrder = 10;

    // The focus canvas (1000 x 2000 reference, scaled by height), made on first use.
    engine::Canvas* FocusCanvas();

private:
    engine::Ref<engine::Canvas> _focusCanvas;
};

}  // namespace screens
