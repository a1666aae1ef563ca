#pragma once
// Sound playback state. A clip is a named sound of a known length; an audio source plays one
// clip at a time (and any number of one-shots over it), with volume, pitch and mute. Playback runs
// on real time scaled by the pitch, so a paused game (time scale 0) keeps its music going. Muting
// silences without stopping; disabling the source stops it.
#include <cstddef>
#include <memory>
#include <string>

#include "engine/Component.h"

namespace engine {

struct AudioClip {
    std::string name;
    float length = 0;  // seconds
};

using AudioClipPtr = std::shared_ptr<const AudioClip>;

inline AudioClipPtr MakeAudioClip(std::string name, float length) {
    return std::make_shared<const AudioClip>(AudioClip{std::move(name), length});
}

class AudioSource final : public Behaviour {
public:
    const AudioClipPtr& clip() const { return clip_; }
    void SetClip(AudioClipPtr clip) { clip_ = std::move(clip); }
    float volume() const { return volume_; }
    void SetVolume(float v);
    float pitch() const { return pitch_; }
    void SetPitch(float p) { pitch_ = p; }
    bool mute() const { return mute_; }
    void SetMute(bool m) { mute_ = m; }
    bool loop = false;
    bool playOnAwake = true;

    // Plays the clip from its start (restarting it when it plays already); nothing without a clip
    // or on an inactive source.
    void Play();
    // Plays `clip` once over whatever plays, at `volumeScale` of the source's volume.
    void PlayOneShot(const AudioClipPtr& clip, float volumeScale = 1.0f);
    void Stop();
    void Pause();
    void UnPause();

    // The main clip is playing (not paused, not stopped, not finished).
    bool isPlaying() const { return playing_ && !paused_; }
    bool isPaused() const { return playing_ && paused_; }
    // Seconds into the main clip.
    float time() const { return time_; }
    // One-shots started on this source, and the last of them.
    std::size_t oneShotCount() const { return oneShotCount_; }
    const AudioClipPtr& lastOneShot() const { return lastOneShot_; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    AudioClipPtr clip_;
    float volume_ = 1.0f;
    float pitch_ = 1.0f;
    bool mute_ = false;
    bool playing_ = false;
    bool paused_ = false;
    float time_ = 0;
    std::size_t oneShotCount_ = 0;
    AudioClipPtr lastOneShot_;
};

}  // namespace engine
