/*
 * Turns the state of the engine's audio sources into generated sounds mixed for SDL. Update
 * compares each source with what it saw on the previous call and hands new starts to Play, which
 * queues a voice; SDL's audio thread then pulls samples through Callback and Mix. The voice list
 * is shared by both threads and guarded by the mutex, while the clips are filled before playback
 * begins and stay unchanged. If no device opens, Update and Play return at once.
 */
#include "desktop/AudioOutput.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/Engine.h"
#include "engine/render/AudioSource.h"

namespace desktop {
namespace {

constexpr float kTwoPi = 6.2831853f;

// Only the letters of the name are lowered, so the word has to be given in lower case.
bool Has(std::string_view name, std::string_view word) {
    return std::search(name.begin(), name.end(), word.begin(), word.end(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; }) != name.end();
}

}  // namespace

// The first matching group wins: "CoinPop" gives a coin, and "UpgradeOpen" a chime. A name that
// fits no group, or an empty one, gives a click.
Sound SoundFor(std::string_view name) {
    if (Has(name, "coin") || Has(name, "money") || Has(name, "cash") || Has(name, "earn")) return Sound::Coin;
    if (Has(name, "level") || Has(name, "chime") || Has(name, "upgrade") || Has(name, "unlock")) return Sound::Chime;
    if (Has(name, "pop") || Has(name, "open") || Has(name, "popup")) return Sound::Pop;
    return Sound::Click;
}

std::vector<float> MakeSound(Sound sound, int rate) {
    // Seconds become a whole number of samples, so 0.25 s at 44100 Hz makes 11025.
    const auto seconds = [&](float s) { return static_cast<std::size_t>(s * static_cast<float>(rate)); };
    std::vector<float> out;
    const float r = static_cast<float>(rate);
    switch (sound) {
        case Sound::Click:
            out.resize(seconds(0.03f));
            for (std::size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                out[i] = 0.5f * std::sin(kTwoPi * 1800.0f * t) * std::exp(-t * 160.0f);
            }
            break;
        case Sound::Coin:
            out.resize(seconds(0.25f));
            for (std::size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                const float f = t < 0.06f ? 988.0f : 1319.0f;  // two notes, up a fourth
                // Taking just the sign of the sine makes a square wave; its peak is 0.35 * 0.5 =
                // 0.175 before the decay.
                out[i] = 0.35f * (std::sin(kTwoPi * f * t) > 0 ? 1.0f : -1.0f) * std::exp(-t * 12.0f) * 0.5f;
            }
            break;
        case Sound::Pop:
            out.resize(seconds(0.09f));
            for (std::size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                // The phase is f * t with f itself rising, so the heard pitch climbs twice as fast
                // as f: from 300 Hz to about 2700 Hz at 0.09 s.
                const float f = 300.0f + 1200.0f * t / 0.09f;
                out[i] = 0.5f * std::sin(kTwoPi * f * t) * std::exp(-t * 40.0f);
            }
            break;
        case Sound::Chime:
            out.resize(seconds(0.6f));
            for (std::size_t i = 0; i < out.size(); ++i) {
                const float t = static_cast<float>(i) / r;
                float v = 0;
                const float notes[3] = {523.25f, 659.25f, 783.99f};  // a major chord, rolled
                for (int n = 0; n < 3; ++n) {
                    const float start = 0.08f * static_cast<float>(n);
                    // Notes enter at 0, 0.08 and 0.16 s and ring on together. Counting time from
                    // each note's own start makes its sine begin at zero, which avoids a jump in
                    // the wave.
                    if (t >= start) v += std::sin(kTwoPi * notes[n] * (t - start)) * std::exp(-(t - start) * 5.0f);
                }
                out[i] = 0.22f * v;
            }
            break;
    }
    return out;
}

AudioOutput::AudioOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 1;
    want.samples = 1024;
    want.callback = &AudioOutput::Callback;
    want.userdata = this;
    // With no allowed changes, SDL converts for the hardware and the callback keeps getting mono
    // floats at the requested rate.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    rate_ = have.freq;
    // The index is the enum value, so the array size and this count must follow the Sound enum.
    // The device opens paused, so the clips are complete before the callback can read them.
    for (int s = 0; s < 4; ++s) clips_[s] = MakeSound(static_cast<Sound>(s), rate_);
    voices_.reserve(32);
    SDL_PauseAudioDevice(device_, 0);
}

AudioOutput::~AudioOutput() {
    if (!device_) return;
    // Closing the device ends the callbacks, which must happen before the voices and clips they
    // read are destroyed.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void AudioOutput::Play(Sound sound, float volume, float pitch) {
    if (!device_ || volume <= 0) return;
    std::lock_guard lock(mutex_);
    // At the limit of 32 voices the oldest one is cut off to make room.
    if (voices_.size() >= 32) voices_.erase(voices_.begin());
    // The pitch becomes the step through the clip: 2 reads every second sample and lasts half as
    // long.
    voices_.push_back({&clips_[static_cast<int>(sound)], 0.0, std::clamp(pitch, 0.25f, 4.0f), std::clamp(volume, 0.0f, 1.0f)});
}

void AudioOutput::Update(engine::Engine& engine) {
    if (!device_) return;
    // Sources not met during this walk keep the cleared mark and are dropped at the end.
    for (Watched& w : watched_) w.seen = false;
    engine.ForEachObject(
        [this](engine::GameObject* go) {
            for (const auto& c : go->components()) {
                auto* source = dynamic_cast<engine::AudioSource*>(c.get());
                if (!source) continue;
                auto it = std::find_if(watched_.begin(), watched_.end(), [source](const Watched& w) { return w.source.Get() == source; });
                if (it == watched_.end()) {
                    // The present one-shot count is the baseline, so earlier one-shots are not
                    // replayed. Playing starts as false, so a clip already running is heard.
                    watched_.push_back({engine::Ref<engine::AudioSource>(source), source->oneShotCount(), false, 0, true});
                    it = watched_.end() - 1;
                }
                Watched& w = *it;
                w.seen = true;
                const bool audible = !source->mute() && source->IsActiveAndEnabled();
                if (source->oneShotCount() > w.oneShots && audible && source->lastOneShot())
                    Play(SoundFor(source->lastOneShot()->name), source->volume(), source->pitch());
                // A time lower than last frame's means the clip looped or restarted, as when it
                // goes from 1.9 to 0.1.
                const bool started = source->isPlaying() && (!w.playing || source->time() < w.time);
                if (started && audible && source->clip()) Play(SoundFor(source->clip()->name), source->volume(), source->pitch());
                // This is recorded for silent sources too, so unmuting one does not release the
                // starts it missed.
                w.oneShots = source->oneShotCount();
                w.playing = source->isPlaying();
                w.time = source->time();
            }
        },
        false);
    std::erase_if(watched_, [](const Watched& w) { return !w.seen || !w.source; });
}

void AudioOutput::Callback(void* self, Uint8* stream, int bytes) {
    static_cast<AudioOutput*>(self)->Mix(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float)));
}

void AudioOutput::Mix(float* out, int samples) {
    // SDL does not clear the buffer, and the voices are added on top of it.
    std::fill(out, out + samples, 0.0f);
    std::lock_guard lock(mutex_);
    for (Voice& v : voices_) {
        for (int i = 0; i < samples; ++i) {
            const auto at = static_cast<std::size_t>(v.position);
            if (at >= v.clip->size()) break;
            out[i] += (*v.clip)[at] * v.volume;
            v.position += v.step;
        }
    }
    // Finished voices are removed after the loop, then the sum is clamped because several loud
    // voices together can pass 1.
    std::erase_if(voices_, [](const Voice& v) { return static_cast<std::size_t>(v.position) >= v.clip->size(); });
    for (int i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

}  // namespace desktop
