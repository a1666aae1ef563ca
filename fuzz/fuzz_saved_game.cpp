// libFuzzer entry of the "saved_game" target (built by `./tower fuzz` with clang).
#include <cstdio>
#include <cstdlib>

#include "engine/Log.h"
#include "fuzz/FuzzTargets.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        engine::Log::SetMinimumLevel(engine::LogLevel::Error);
        return true;
    }();
    (void)quiet;
    const std::string problem = fuzz::Run("saved_game", {reinterpret_cast<const char*>(data), size});
    if (!problem.empty()) {
        std::fprintf(stderr, "fuzz saved_game: %s\n", problem.c_str());
        std::abort();
    }
    return 0;
}
