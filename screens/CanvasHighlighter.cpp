/*
 * Builds the focus canvas on the first request and hands back the same one while it lives; an
 * emptied reference leads to a new canvas.
 */
#include "screens/CanvasHighlighter.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "screens/HudLayout.h"

namespace screens {

engine::Canvas* CanvasHighlighter::FocusCanvas() {
    if (!_focusCanvas) {
        engine::Canvas* canvas = CreateReferenceCanvas("FocusCanvas", DefaultSortOrder);
        engine::DontDestroyOnLoad(canvas->gameObject());
        _focusCanvas = canvas;
    }
    return _focusCanvas.Get();
}

}  // namespace screens
