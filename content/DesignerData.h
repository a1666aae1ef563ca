#pragma once
// The check of all designer data, run when the game starts and by `tower validate`: every file
// under the assets folder goes through the loader the game reads it with, and the data is then
// held against the rest of the game: template names against the content's templates, product ids
// against the product files, the layout's slots against its walkable cells and the paths the
// actors will walk. Each problem names its file (relative to the assets folder), its JSON path
// and what is wrong, as "Layouts/FloorLayout0.json: /gridObjects/3/prefabName: ...".
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "economy/ProgressionData.h"

namespace content {

// The resource names of the files the check reads besides the progression data.
inline constexpr std::string_view kFloorLayoutName = "Layouts/FloorLayout0";

// Every problem of the designer data in `assetsRoot`, in file order; empty when it is sound.
// The game's resources point at the folder during the call.
std::vector<ConfigProblem> ValidateDesignerData(const std::filesystem::path& assetsRoot);
// The same on the current resources folder.
std::vector<ConfigProblem> ValidateDesignerData();

class DesignerDataError : public std::runtime_error {
public:
    explicit DesignerDataError(std::vector<ConfigProblem> problems);
    const std::vector<ConfigProblem>& Problems() const { return problems_; }

private:
    std::vector<ConfigProblem> problems_;
};

// For the game's start: throws DesignerDataError listing every problem, so that broken data
// stops the game before anything is built from it rather than crashing it later.
void RequireSoundDesignerData();

}  // namespace content
