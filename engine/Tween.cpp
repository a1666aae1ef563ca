#include "engine/Tween.h"

namespace engine {
TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;
void TweenManager::Update(double, double) {}
void TweenManager::KillAll(bool) {}
}  // namespace engine
