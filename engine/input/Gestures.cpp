/*
 * Turns raw touches, or the left mouse button when there are none, into Finger records that live
 * from press to release. Each Update clears last frame's flags, tracks current contacts, ends
 * those that vanished, and only then raises events. FingerFilter picks fingers from that list, and
 * the Gestures functions reduce a set of them to a movement, a centre or a pinch scale.
 */
#include "engine/input/Gestures.h"

#include <algorithm>
#include <cmath>

#include "engine/Screen.h"
#include "engine/input/Input.h"

namespace engine {

// Makes the threshold a physical distance: 10 points are 10 pixels at 160 dpi and 20 at 320.
float GestureLayer::DragThresholdPixels() const { return dragThresholdPoints * Screen::dpi() / 160.0f; }

Finger* GestureLayer::Track(int index, glm::vec2 position, float dt, std::vector<Finger*>& fresh) {
    // Only fingers still held match, so an id reused after a lift starts a new Finger.
    auto it = std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f->index == index && f->set; });
    Finger* f = nullptr;
    if (it == fingers_.end()) {
        // Held by pointer so that the Finger* values already handed out stay valid when the vector
        // grows.
        fingers_.push_back(std::make_unique<Finger>());
        f = fingers_.back().get();
        f->index = index;
        f->set = true;
        f->down = true;
        // The positions start equal, so the first frame carries no movement.
        f->startScreenPosition = f->lastScreenPosition = f->screenPosition = position;
        f->startedOverGui = IsOverUi(position);
        fresh.push_back(f);
    } else {
        f = it->get();
        f->lastScreenPosition = f->screenPosition;
        f->screenPosition = position;
        f->age += dt;
    }
    f->isOverGui = IsOverUi(position);
    // Keeps the maximum, so a finger that wanders off and returns to its start does not count as a
    // tap.
    f->farthestDistance = std::max(f->farthestDistance, glm::length(f->SwipeScreenDelta()));
    return f;
}

void GestureLayer::Update(const InputSystem& input, float dt) {
    // Fingers lifted last frame are gone now.
    std::erase_if(fingers_, [](const auto& f) { return !f->set; });
    // These flags last for a single update.
    for (auto& f : fingers_) f->down = f->up = f->tap = false;

    std::vector<Finger*> fresh, lifted, seen;
    // The finger stays listed with set false until the next Update erases it, so handlers can read
    // it but should not keep the pointer.
    auto lift = [&](Finger* f, bool canTap) {
        f->set = false;
        f->up = true;
        f->tap = canTap && f->age <= tapTimeThreshold && f->farthestDistance <= DragThresholdPixels();
        lifted.push_back(f);
    };

    if (input.touchCount() > 0) {
        for (const Touch& t : input.touches()) {
            Finger* f = Track(t.fingerId, t.position, dt, fresh);
            seen.push_back(f);
            if (t.phase == TouchPhase::Ended) lift(f, true);
            else if (t.phase == TouchPhase::Canceled) lift(f, false);
        }
    } else if (input.GetMouseButton(0) || input.GetMouseButtonUp(0)) {
        // The left button is one finger; a click within one frame still goes down and up.
        const bool exists =
            std::any_of(fingers_.begin(), fingers_.end(), [](const auto& f) { return f->index == Finger::kMouseIndex && f->set; });
        // A release with no tracked finger and no press this frame is ignored, for instance after
        // a touch has already ended the mouse finger.
        if (input.GetMouseButton(0) || exists || input.GetMouseButtonDown(0)) {
            Finger* f = Track(Finger::kMouseIndex, input.mousePosition(), dt, fresh);
            seen.push_back(f);
            if (!input.GetMouseButton(0)) lift(f, !input.mouseCanceled());
        }
    }
    // A finger whose source vanished (touches cleared, the mouse giving way to a touch) ends
    // without a tap.
    for (auto& f : fingers_)
        if (f->set && std::find(seen.begin(), seen.end(), f.get()) == seen.end()) lift(f.get(), false);

    // Raised once all fingers are up to date, so handlers see the whole frame. A click within one
    // frame gives down, up, then tap.
    for (Finger* f : fresh) FingerDown.Invoke(f);
    for (Finger* f : lifted) FingerUp.Invoke(f);
    for (Finger* f : lifted)
        if (f->tap) FingerTap.Invoke(f);
}

std::vector<Finger*> FingerFilter::GetFingers() const {
    std::vector<Finger*> out;
    for (const auto& f : Gestures::Layer().Fingers()) {
        if (!f->set) continue;
        if (ignoreStartedOverGui && f->startedOverGui) continue;
        if (ignoreIsOverGui && f->isOverGui) continue;
        out.push_back(f.get());
    }
    // A wrong count gives an empty list, not a subset; 0 or less accepts any number.
    if (requiredFingerCount > 0 && static_cast<int>(out.size()) != requiredFingerCount) out.clear();
    return out;
}

GestureLayer& Gestures::Layer() { return Input::Device().gestures(); }

glm::vec2 Gestures::GetScreenDelta(const std::vector<Finger*>& fingers) {
    if (fingers.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Finger* f : fingers) sum += f->ScreenDelta();
    // The average cancels opposite motion: (10, 0) and (-10, 0) give no drag, so a pure pinch does
    // not pan.
    return sum / static_cast<float>(fingers.size());
}

glm::vec2 Gestures::GetScreenCenter(const std::vector<Finger*>& fingers) {
    if (fingers.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Finger* f : fingers) sum += f->screenPosition;
    return sum / static_cast<float>(fingers.size());
}

glm::vec2 Gestures::GetLastScreenCenter(const std::vector<Finger*>& fingers) {
    if (fingers.empty()) return glm::vec2(0.0f);
    glm::vec2 sum(0.0f);
    for (const Finger* f : fingers) sum += f->lastScreenPosition;
    return sum / static_cast<float>(fingers.size());
}

float Gestures::GetPinchScale(const std::vector<Finger*>& fingers, float wheelSensitivity) {
    if (fingers.size() >= 2) {
        const glm::vec2 c = GetScreenCenter(fingers), lc = GetLastScreenCenter(fingers);
        float now = 0, before = 0;
        for (const Finger* f : fingers) {
            // Sums distances to the centre. Fingers at x = 100 and 300 give 200; if they were at
            // 150 and 250 before, that gave 100, so the scale is 2.
            now += glm::length(f->screenPosition - c);
            before += glm::length(f->lastScreenPosition - lc);
        }
        // Fingers on one spot in either frame would give a zero scale or a division by zero, so
        // the result is then 1.
        if (now > 0 && before > 0) return now / before;
        return 1;
    }
    if (wheelSensitivity != 0) {
        const float steps = Input::mouseScrollDelta().y;
        // Reached with fewer than two fingers. Sensitivity 0.1 and two steps give 1.21, and equal
        // steps back undo it exactly in principle, because the steps multiply.
        if (steps != 0) return std::pow(1.0f + wheelSensitivity, steps);
    }
    return 1;
}

}  // namespace engine
