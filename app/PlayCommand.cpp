// `tower play`: the game in a window that stands in for the phone, or, with --screenshot (or when
// there is no display at all), a headless run whose last frame is written as a PNG.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "desktop/Play.h"
#include "engine/Engine.h"
#include "engine/Preferences.h"
#include "sim/Autoplayer.h"
#include "sim/GameScene.h"

namespace app {
namespace {

// CLI11 writes the parsed options into these fields, so each initialiser is the value an omitted
// option leaves behind.
struct PlayArgs {
    std::string screenshot;
    double seconds = 10;
    bool autoplay = false;
    std::string profile;
    std::string size = "540x960";
    std::uint32_t seed = 1;
    bool debug = false;
    bool mute = false;
};

int Fail(const std::string& message) {
    std::fprintf(stderr, "tower play: %s\n", message.c_str());
    return 1;
}

// "540x960" -> {540, 960}; false for anything else (sizes from 16 to 8192).
bool ParseSize(const std::string& text, glm::ivec2& size) {
    // The split is at the first x, so in "540x960x2" the height text is "960x2"; stoi stops after
    // three of its five characters and the size is refused.
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    try {
        std::size_t a = 0, b = 0;
        const int w = std::stoi(text.substr(0, x), &a), h = std::stoi(text.substr(x + 1), &b);
        // a and b are the numbers of characters stoi consumed, and both must cover their whole
        // side: for "540x960", x is 3, a is 3 and b is 7 - 3 - 1 = 3. Negative numbers parse but
        // fall to the lower limit of 16.
        if (a != x || b != text.size() - x - 1 || w < 16 || h < 16 || w > 8192 || h > 8192) return false;
        size = {w, h};
        return true;
    } catch (const std::exception&) {
        // stoi throws when a side has no leading number, as in "x960", or does not fit an int;
        // both mean a malformed size, so size is left untouched.
        return false;
    }
}

// Where a player's progress is kept between windows: $XDG_DATA_HOME/tower (or ~/.local/share).
std::string DefaultProfile() {
    namespace fs = std::filesystem;
    fs::path base;
    // A variable that is set but empty counts as unset, otherwise the profile would land in a path
    // relative to the current folder. Without either variable the temporary folder is the last
    // resort.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) base = data;
    else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
    else base = fs::temp_directory_path();
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing; this function gives
    // back a path either way, and opening the store is left to the caller.
    fs::create_directories(base / "tower", ec);
    return (base / "tower" / "profile.db").string();
}

// Runs the headless simulation with the recorder hooked into its frames, then writes the picture.
// The result is the command's exit code.
int Screenshot(const std::string& file, double seconds, bool autoplay, const std::string& profile, glm::ivec2 size, std::uint32_t seed) {
    std::unique_ptr<desktop::ScreenshotRecorder> recorder;
    try {
        // The recorder comes first, so a machine that cannot draw offscreen is told at once and
        // not after the whole simulation.
        recorder = std::make_unique<desktop::ScreenshotRecorder>(size);
    } catch (const std::exception& e) {
        return Fail(std::string("cannot draw offscreen: ") + e.what());
    }
    // The values follow the field order of SimulationRequest: false is progress and nullopt is
    // away. An empty profile makes the run use a temporary one.
    SimulationRequest request{seconds, seed, profile, autoplay, false, std::nullopt, recorder->Hook()};
    // The JSON report is not wanted here, hence the null pointer. A nonzero code has already
    // printed its message, so it is passed on as it is.
    const int rc = RunSimulationCommand(request, nullptr);
    if (rc != 0) return rc;
    std::string error;
    if (!recorder->Write(file, &error)) return Fail(error);
    return 0;
}

}  // namespace

// The returned action gives -1 when another subcommand was chosen; main takes a negative result as
// "not mine" and tries the next action.
Action AddPlayCommand(CLI::App& parent) {
    // CLI11 keeps references to these fields until the command line is parsed, and the action
    // reads them after this function has returned, so the action shares ownership of them.
    auto args = std::make_shared<PlayArgs>();
    auto* play = parent.add_subcommand("play", "open the game window (or write a screenshot of a headless run)");
    play->add_option("--screenshot", args->screenshot, "run headless and write the last frame to this PNG");
    // The option itself is kept because its count tells a typed "--seconds 10" from the default
    // 10, which the run without a display treats differently.
    auto* seconds =
        play->add_option("--seconds", args->seconds, "simulated seconds of a screenshot run (default 10)")->check(CLI::PositiveNumber);
    play->add_flag("--autoplay", args->autoplay, "let a player buy, level, hire and tap");
    play->add_option("--profile", args->profile, "preferences store to play from (created when missing)");
    play->add_option("--size", args->size, "window or picture size WxH (default 540x960)");
    play->add_option("--seed", args->seed, "random seed (default 1)");
    play->add_flag("--debug", args->debug, "the debug keys: Space +100000 money, arrows halve or double time");
    play->add_flag("--mute", args->mute, "no sound");
    return [play, seconds, args]() -> int {
        if (!play->parsed()) return -1;
        glm::ivec2 size;
        if (!ParseSize(args->size, size)) {
            std::fprintf(stderr, "tower play: --size: expected WxH such as 540x960, got \"%s\"\n", args->size.c_str());
            return 2;
        }
        // Tested before the display, so --screenshot stays headless on a desktop too. --debug and
        // --mute have no effect on this path.
        if (!args->screenshot.empty()) return Screenshot(args->screenshot, args->seconds, args->autoplay, args->profile, size, args->seed);
        if (!desktop::DisplayAvailable()) {
            // A newcomer on a server still sees the game: an autoplayed minute, drawn offscreen.
            std::fprintf(stderr, "tower play: no display found; playing one autoplayed minute offscreen\n");
            const std::string file = (std::filesystem::temp_directory_path() / "tower-play.png").string();
            // Without --seconds the count is 0 and the run lasts 60 seconds; a typed "--seconds
            // 10" is kept. An empty profile is passed on as it is, so this run plays from a
            // temporary store and not from DefaultProfile.
            const int rc = Screenshot(file, seconds->count() ? args->seconds : 60, true, args->profile, size, args->seed);
            // Only the picture's path goes to stdout, the notice above goes to stderr, so a script
            // can read the path alone.
            if (rc == 0) std::cout << file << '\n';
            return rc;
        }
        const std::string profile = args->profile.empty() ? DefaultProfile() : args->profile;
        std::unique_ptr<engine::PreferencesStore> store;
        try {
            // The store is declared outside the try block because RunWindow plays on it by
            // reference until the window closes.
            store = engine::PreferencesStore::Open(profile);
        } catch (const std::exception& e) {
            return Fail(e.what());
        }
        desktop::WindowOptions options;
        options.size = size;
        options.seed = args->seed;
        options.debug = args->debug;
        options.sound = !args->mute;
        // The game as a phone starts it, from the splash; the player answers what it asks.
        desktop::GameStart game;
        game.start = [](engine::Engine& engine) {
            content::RegisterGameContent(engine);
            engine.LoadScene(content::kSplashSceneName);
        };
        game.resetRegistries = content::ResetGameRegistries;
        std::shared_ptr<Autoplayer> player;
        if (args->autoplay) {
            // The lambda below holds its own reference to the player. Without --autoplay
            // everySecond keeps its default and nobody acts for the user.
            player = std::make_shared<Autoplayer>();
            game.everySecond = [player] { player->Act(); };
        }
        return desktop::RunWindow(options, *store, game);
    };
}

}  // namespace app
