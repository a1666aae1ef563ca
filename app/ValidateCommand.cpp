// `tower validate`: the check the game runs on its designer data at start, alone. Each problem is
// printed on its own line as "file: JSON path: problem"; the exit code is 0 for sound data, 1 when
// there are problems, 2 for a command line that cannot be run.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/Commands.h"
#include "content/DesignerData.h"
#include "engine/Resources.h"

namespace app {
namespace {

struct ValidateOptions {
    std::string assets;
};

int RunValidate(const ValidateOptions& o) {
    const std::filesystem::path root = o.assets.empty() ? engine::Resources::AssetsRoot() : std::filesystem::path(o.assets);
    std::error_code ec;
    if (!std::filesystem::is_directory(root, ec)) {
        std::fprintf(stderr, "tower validate: %s: no such assets folder\n", root.string().c_str());
        return 2;
    }
    const std::vector<ConfigProblem> problems = content::ValidateDesignerData(root);
    for (const ConfigProblem& p : problems) std::printf("%s\n", p.ToString().c_str());
    std::fflush(stdout);
    if (problems.empty()) {
        std::fprintf(stderr, "tower validate: %s: the designer data is sound\n", root.string().c_str());
        return 0;
    }
    std::fprintf(stderr, "tower validate: %s: %zu problem%s\n", root.string().c_str(), problems.size(), problems.size() == 1 ? "" : "s");
    return 1;
}

}  // namespace

Action AddValidateCommand(CLI::App& parent) {
    auto options = std::make_shared<ValidateOptions>();
    CLI::App* cmd = parent.add_subcommand("validate", "check every designer-data file and print each problem");
    cmd->add_option("--assets", options->assets, "the assets folder to check (default: the game's own)");
    return [cmd, options]() -> int { return cmd->parsed() ? RunValidate(*options) : -1; };
}

}  // namespace app
