/*
 * Builds interface objects and sets their layout through RectTransform, so that callers need not
 * know the order of the calls.
 */
#include "engine/ui/UIBuild.h"

#include "engine/GameObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"

namespace engine {

RectTransform* CreateUIObject(std::string name, Transform* parent) {
    GameObject* go = GameObject::Create(std::move(name), parent);
    return RectTransform::Require(go);
}

Canvas* CreateOverlayCanvas(std::string name, int sortingOrder) {
    GameObject* go = GameObject::Create(std::move(name));
    RectTransform::Require(go);
    auto* canvas = go->AddComponent<Canvas>();
    canvas->SetSortingOrder(sortingOrder);
    go->AddComponent<TouchReceiver>();
    return canvas;
}

void Place(RectTransform* rt, glm::vec2 anchor, glm::vec2 pivot, glm::vec2 size, glm::vec2 anchoredPosition) {
    // Equal anchors take the parent's size out of the sum, so the size delta below is the whole
    // size.
    rt->SetAnchors(anchor, anchor);
    rt->SetPivot(pivot);
    rt->SetSizeDelta(size);
    rt->SetAnchoredPosition(anchoredPosition);
}

void Stretch(RectTransform* rt) {
    rt->SetAnchors({0, 0}, {1, 1});
    rt->SetPivot({0.5f, 0.5f});
    // With anchors at opposite corners the size delta is added to the parent's size, so zero
    // matches it exactly.
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
}

}  // namespace engine
