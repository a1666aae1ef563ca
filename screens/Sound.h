#pragma once
// The two sound switches (music, effects), kept in the preferences store, and the component that
// marks an audio source as music or effect so that it obeys them.
#include "engine/Component.h"
#include "engine/render/AudioSource.h"

namespace screens {

class KavoSounds {
public:
    static constexpr const char* MusicKey = "musicState";
    static constexpr const char* FxKey = "fxState";

    // On unless switched off; a switch read for the first time is stored as on.
    static bool musicState();
    static bool fxState();
    // Mutes or unmutes the active sources of that kind, then stores the switch.
    static void SetMusicState(bool on);
    static void SetFxState(bool on);

    static void mute(bool isMusic, bool value);
    static void pause();
    static void unPause();
    static void stop(bool isMusic);
};

class KavoAudioSource final : public engine::Behaviour {
public:
    bool isMusic = false;
    engine::Ref<engine::AudioSource> audioSource;

    void play();
    void playOneShot(const engine::AudioClipPtr& clip);
    void stop();
    void pause();
    void unPause();
    bool isPlaying() const;
    bool mute() const;
    // Muting stops a running fade first.
    void SetMute(bool on);
    void fadePlay(float fadeDuration);
    void fadeStop(float fadeDuration);

    void Awake() override;
    void OnEnable() override;
};

}  // namespace screens
