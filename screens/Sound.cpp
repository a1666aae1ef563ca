/*
 * Keeps the music and effects switches in the preferences and applies them to the audio sources in
 * the scene. A switch change goes out to the active sources of its kind, while a source enabled
 * later reads the switch for itself in OnEnable. The fades are tweens on a source's volume,
 * registered with that source as target so that muting can find and stop them.
 */
#include "screens/Sound.h"

#include "engine/Engine.h"
#include "engine/GameObject.h"
#include "engine/Preferences.h"
#include "engine/Tween.h"

namespace screens {
namespace {

bool ReadSwitch(const char* key) {
    if (!engine::PlayerPrefs::HasKey(key)) engine::PlayerPrefs::SetInt(key, 1);
    // Only a stored 1 counts as on; another number reads as off.
    return engine::PlayerPrefs::GetInt(key, 1) == 1;
}

template <class F>
void ForActiveSources(F&& f) {
    // Sources on inactive objects or with a disabled component are skipped, so mute, pause and
    // stop don't reach them.
    for (KavoAudioSource* source : engine::FindObjectsOfType<KavoAudioSource>(false))
        if (source->IsActiveAndEnabled()) f(*source);
}

}  // namespace

bool KavoSounds::musicState() { return ReadSwitch(MusicKey); }
bool KavoSounds::fxState() { return ReadSwitch(FxKey); }

void KavoSounds::SetMusicState(bool on) {
    // The first argument picks the kind, the second is the mute value, hence the negation:
    // switching music on calls mute(true, false).
    mute(true, !on);
    engine::PlayerPrefs::SetInt(MusicKey, on ? 1 : 0);
}

void KavoSounds::SetFxState(bool on) {
    mute(false, !on);
    engine::PlayerPrefs::SetInt(FxKey, on ? 1 : 0);
}

void KavoSounds::mute(bool isMusic, bool value) {
    ForActiveSources([&](KavoAudioSource& s) {
        if (s.isMusic == isMusic) s.SetMute(value);
    });
}

void KavoSounds::pause() {
    ForActiveSources([](KavoAudioSource& s) { s.pause(); });
}
void KavoSounds::unPause() {
    ForActiveSources([](KavoAudioSource& s) { s.unPause(); });
}
void KavoSounds::stop(bool isMusic) {
    ForActiveSources([&](KavoAudioSource& s) {
        if (s.isMusic == isMusic) s.stop();
    });
}

void KavoAudioSource::Awake() {
    // A source assigned beforehand is kept; otherwise the one on the same object is used. With
    // neither, the playback methods do nothing and both queries return false.
    if (!audioSource) audioSource = gameObject()->GetComponent<engine::AudioSource>();
}

void KavoAudioSource::OnEnable() {
    // Enabling only ever mutes: a source switched on again later is unmuted by the next write.
    if (isMusic ? !KavoSounds::musicState() : !KavoSounds::fxState()) SetMute(true);
}

void KavoAudioSource::play() {
    if (audioSource) audioSource->Play();
}
void KavoAudioSource::playOneShot(const engine::AudioClipPtr& clip) {
    if (audioSource) audioSource->PlayOneShot(clip);
}
void KavoAudioSource::stop() {
    if (audioSource) audioSource->Stop();
}
void KavoAudioSource::pause() {
    if (audioSource) audioSource->Pause();
}
void KavoAudioSource::unPause() {
    if (audioSource) audioSource->UnPause();
}
bool KavoAudioSource::isPlaying() const { return audioSource && audioSource->isPlaying(); }
bool KavoAudioSource::mute() const { return audioSource && audioSource->mute(); }

void KavoAudioSource::SetMute(bool on) {
    if (!audioSource) return;
    // Unmuting leaves running tweens alone.
    if (on) engine::KillTweens(audioSource.Get());
    audioSource->SetMute(on);
}

void KavoAudioSource::fadePlay(float fadeDuration) {
    engine::AudioSource* source = audioSource.Get();
    // A muted source isn't started at all, so unmuting it later doesn't bring in this sound.
    if (!source || source->mute()) return;
    source->Play();
    // The fade runs from silence up to full volume 1, whatever the volume was before.
    source->SetVolume(0);
    engine::Ref<engine::AudioSource> ref(source);
    engine::To([ref] { return ref ? ref->volume() : 0.0f; },
               [ref](float v) {
                   if (ref) ref->SetVolume(v);
               },
               1.0f, fadeDuration)
        .SetTarget(source)
        .SetLink(source);
}

void KavoAudioSource::fadeStop(float fadeDuration) {
    engine::AudioSource* source = audioSource.Get();
    // A muted source is left as it is: it neither fades nor stops here.
    if (!source || source->mute()) return;
    engine::Ref<engine::AudioSource> ref(source);
    engine::To([ref] { return ref ? ref->volume() : 0.0f; },
               [ref](float v) {
                   if (ref) ref->SetVolume(v);
               },
               0.0f, fadeDuration)
        .SetTarget(source)
        .SetLink(source)
        .OnComplete([ref] {
            // Playback stops only when the fade has run to its end, with the volume then at 0.
            if (ref) ref->Stop();
        });
}

}  // namespace screens
