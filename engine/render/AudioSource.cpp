/*
 * Tracks what is playing and how far along it is; no sound is produced here. Play and PlayOneShot
 * need an active source, Update moves the clip's time, and a finished clip loops or stops.
 */
#include "engine/render/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"

namespace engine {

void AudioSource::SetVolume(float v) { volume_ = std::clamp(v, 0.0f, 1.0f); }

void AudioSource::Play() {
    if (!clip_ || !IsActiveAndEnabled()) return;
    playing_ = true;
    paused_ = false;
    time_ = 0;
}

void AudioSource::PlayOneShot(const AudioClipPtr& clip, float /*volumeScale*/) {
    if (!clip || !IsActiveAndEnabled()) return;
    ++oneShotCount_;
    lastOneShot_ = clip;
}

void AudioSource::Stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0;
}

void AudioSource::Pause() {
    if (playing_) paused_ = true;
}

void AudioSource::UnPause() { paused_ = false; }

void AudioSource::OnEnable() {
    if (playOnAwake) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    if (!isPlaying() || !clip_) return;
    time_ += static_cast<float>(Time::unscaledDeltaTime()) * std::abs(pitch_);
    if (time_ < clip_->length) return;
    // Keeps the overshoot: 10.5 s into a 10 s clip continues at 0.5. A clip of length 0 stops
    // instead, as fmod by zero gives NaN.
    if (loop && clip_->length > 0) time_ = std::fmod(time_, clip_->length);
    else Stop();
}

}  // namespace engine
