// Every input the fuzz programs started from (fuzz/seeds/<target>/) or have kept
// (fuzz/corpus/<target>/) goes through the same code again, under this build's sanitizers: an
// input that once crashed a reader stays fixed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/Log.h"
#include "fuzz/FuzzTargets.h"

namespace {

namespace fs = std::filesystem;

class CorpusReplay : public ::testing::TestWithParam<std::string_view> {};

TEST_P(CorpusReplay, EveryKeptInputIsReadOrRefusedAsDocumented) {
    engine::Log::SetMinimumLevel(engine::LogLevel::Error);
    std::size_t inputs = 0;
    for (const char* kind : {"seeds", "corpus"}) {
        const fs::path folder = fs::path(TOWER_FUZZ_DIR) / kind / std::string(GetParam());
        if (!fs::is_directory(folder)) continue;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::string input(std::istreambuf_iterator<char>(in), {});
            EXPECT_EQ(fuzz::Run(GetParam(), input), "") << entry.path();
            ++inputs;
        }
    }
    engine::Log::SetMinimumLevel(engine::LogLevel::Info);
    EXPECT_GT(inputs, 0u) << "the corpus of " << GetParam() << " is empty";
}

INSTANTIATE_TEST_SUITE_P(Targets, CorpusReplay, ::testing::ValuesIn(fuzz::kTargets),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
