#pragma once
// Subcommands of the `tower` executable. Each registers its options on the CLI11 app and returns
// the action to run once the command line has been parsed (the exit code is the action's result).
#include <functional>

namespace CLI {
class App;
}

namespace app {

using Action = std::function<int()>;

Action AddPrefsCommand(CLI::App& parent);
Action AddValidateCommand(CLI::App& parent);

}  // namespace app
