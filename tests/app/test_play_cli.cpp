// `tower play` on a machine without a display: the screenshot mode, the newcomer's fallback, and
// clear errors for a bad size.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "testkit/Cli.h"

using testsupport::RunTower;

namespace {

// Width and height from a PNG's header; {0, 0} when the file is no PNG.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::filesystem::path& file) {
    // A missing file and one shorter than 24 bytes both leave the stream failed after the read, so
    // the check below covers them together.
    std::ifstream in(file, std::ios::binary);
    // In a PNG, 8 signature bytes, a 4-byte chunk length and the 4 letters IHDR come before the
    // width at byte 16 and the height at byte 20, so 24 bytes are enough.
    unsigned char header[24] = {};
    in.read(reinterpret_cast<char*>(header), sizeof header);
    if (!in || header[1] != 'P' || header[2] != 'N' || header[3] != 'G') return {0, 0};
    // PNG integers are big-endian: the bytes 0, 0, 0, 90 give 90. The unsigned buffer keeps bytes
    // from 128 up from turning negative.
    const auto be = [&](int at) {
        return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) | (std::uint32_t{header[at + 2]} << 8) |
               std::uint32_t{header[at + 3]};
    };
    return {be(16), be(20)};
}

class PlayCliTest : public ::testing::Test {
protected:
    // The process id keeps test processes that run at the same time out of each other's directory.
    PlayCliTest() : dir(std::filesystem::temp_directory_path() / ("play-cli-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(dir);
    }
    ~PlayCliTest() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(PlayCliTest, ScreenshotWritesThePictureOfTheRequestedSize) {
    const auto file = dir / "shot.png";
    const auto run = RunTower("play --screenshot " + file.string() + " --seconds 3 --autoplay --size 90x160 --seed 2");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(PngSize(file), std::make_pair(90u, 160u));
}

TEST_F(PlayCliTest, WithoutADisplayPlayShowsTheGameAsAPicture) {
    // The tests run with SDL_VIDEODRIVER=offscreen: no display, as on a server.
    const auto run = RunTower("play --seconds 2 --size 90x160");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("no display"), std::string::npos) << run.err;
    // Standard output carries the picture's path and a line end, which has to go before the path
    // can be opened.
    std::string path = run.out;
    while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(PngSize(path), std::make_pair(90u, 160u)) << path;
}

TEST_F(PlayCliTest, BadSizesAndUnwritablePicturesAreClearErrors) {
    // "9x16" is well formed yet refused, so size limits are checked as well as syntax.
    for (const char* size : {"90", "90x", "x160", "9x16", "90x160x2", "abcxdef"}) {
        const auto run = RunTower(std::string("play --screenshot ") + (dir / "x.png").string() + " --size " + size);
        EXPECT_EQ(run.exitCode, 2) << size;
        EXPECT_NE(run.err.find("--size"), std::string::npos) << size << ": " << run.err;
    }
    // The size is valid here but the parent directory doesn't exist, so this fails while running,
    // with exit code 1 instead of 2.
    const auto run = RunTower("play --screenshot " + (dir / "missing" / "x.png").string() + " --seconds 1 --size 90x160");
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("cannot write"), std::string::npos) << run.err;
}

}  // namespace
