#pragma once
// The two world-space bubbles above an actor: the progress bubble shown while it works at an
// action node, and the request bubble of a customer showing the product it wants and how many.
// Both remember their scale at initialisation and pop in and out from it.
#include <glm/vec3.hpp>

#include <string>

#include "engine/Component.h"

namespace engine {
class Image;
class Text;
}  // namespace engine

namespace idle {

class ProgressCanvas : public engine::Behaviour {
public:
    glm::vec3 canvasInitialScale{1.0f};
    engine::Ref<engine::Image> progressFillImage;  // fill runs from 0 to 1

    // Records the scale the bubble pops up to.
    void Init();
    void Show();
    void Hide();
    // Fills the bar from 0 to 1 over `actionProgressTime` seconds.
    void StartProgress(float actionProgressTime);

    void OnDestroy() override;
};

class ProductRequestCanvas : public engine::Behaviour {
public:
    engine::Ref<engine::Image> itemIcon;
    engine::Ref<engine::Text> countText;
    glm::vec3 canvasInitialScale{1.0f};
    glm::vec3 _canvasCustomerOffset{0.0f};  // shift per step of offset index (set on the template)

    // Records the scale, then hides the bubble.
    void Init();
    // Sets icon and count, shifts the bubble by the offset times `offsetIndex` from where it is, and
    // pops it up.
    void Show(const std::string& icon, int count, int offsetIndex);
    void Hide();
    void SetCount(int count);

    void OnDestroy() override;
};

}  // namespace idle
