/*
 * Runs the clock of an effect: a play starts it at zero, Update advances it and either wraps it or
 * finishes the effect and applies the stop action. An effect that is not playing pauses its own
 * updates, and the next play resumes them.
 */
#include "engine/render/ParticleSystem.h"

#include "engine/Engine.h"

namespace engine {

void ParticleSystem::PlaySelf() {
    // Playing an effect that already runs neither restarts it nor raises the count.
    if (playing_ || !IsActiveAndEnabled()) return;
    playing_ = true;
    time_ = 0;
    ++playCount_;
    ResumeUpdate();
}

void ParticleSystem::Play(bool withChildren) {
    if (!withChildren) {
        PlaySelf();
        return;
    }
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>()) p->PlaySelf();
}

void ParticleSystem::Stop(bool withChildren) {
    if (!withChildren) {
        playing_ = false;
        return;
    }
    for (ParticleSystem* p : GetComponentsInChildren<ParticleSystem>(true)) p->playing_ = false;
}

void ParticleSystem::OnEnable() {
    if (playOnAwake) PlaySelf();
}

void ParticleSystem::OnDisable() { playing_ = false; }

void ParticleSystem::Update() {
    // A stopped effect has nothing to do each frame until it plays again (most effects wait
    // stopped most of the time).
    if (!playing_) {
        PauseUpdate();
        return;
    }
    time_ += static_cast<float>(useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    if (loop) {
        // Without this check a duration of 0 would loop forever. With 2 s, a time of 4.5 wraps to
        // 0.5.
        if (duration > 0)
            while (time_ >= duration) time_ -= duration;
        return;
    }
    if (time_ >= duration) Finish();
}

void ParticleSystem::Finish() {
    playing_ = false;
    switch (stopAction) {
        case StopAction::None: break;
        case StopAction::Disable: gameObject()->SetActive(false); break;
        case StopAction::Destroy: engine::Destroy(gameObject()); break;
    }
}

}  // namespace engine
