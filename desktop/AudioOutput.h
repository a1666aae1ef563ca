#pragma once
// The scene's sound through SDL audio. Four short clips are made at start (a click, a coin, a pop
// and a level-up chime; no sound files); every audio source that starts its clip or a one-shot
// plays the clip whose name fits, at the source's volume and pitch, silent while it is muted.
// Without an audio device the game plays on in silence.
#include <SDL_audio.h>

#include <cstdint>
#include <mutex>
#include <string_view>
#include <vector>

#include "engine/Object.h"

namespace engine {
class AudioSource;
class Engine;
}  // namespace engine

namespace desktop {

enum class Sound { Click, Coin, Pop, Chime };

// Which generated clip stands for a clip name.
Sound SoundFor(std::string_view clipName);
// The generated clip, mono float samples at `rate`.
std::vector<float> MakeSound(Sound sound, int rate);

class AudioOutput {
public:
    AudioOutput();
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    bool open() const { return device_ != 0; }
    // Looks at the engine's audio sources once per frame and starts what they started.
    void Update(engine::Engine& engine);
    void Play(Sound sound, float volume, float pitch);

private:
    struct Voice {
        const std::vector<float>* clip;
        double position;
        float step, volume;
    };
    struct Watched {
        engine::Ref<engine::AudioSource> source;
        std::size_t oneShots = 0;
        bool playing = false;
        float time = 0;
        bool seen = false;
    };
    static void Callback(void* self, Uint8* stream, int bytes);
    void Mix(float* out, int samples);

    SDL_AudioDeviceID device_ = 0;
    int rate_ = 44100;
    std::vector<float> clips_[4];
    std::mutex mutex_;
    std::vector<Voice> voices_;
    std::vector<Watched> watched_;
};

}  // namespace desktop
