// The `tower` executable: one subcommand per way of running the game.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <vector>

#include "app/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"tower: an idle tower tycoon game"};
    app.require_subcommand(1);

    auto* play = app.add_subcommand("play", "open the game window");
    std::vector<app::Action> actions;
    actions.push_back(app::AddPrefsCommand(app));
    actions.push_back(app::AddValidateCommand(app));
    actions.push_back(app::AddSimCommand(app));

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Usage errors go to stderr with exit code 2, whatever CLI11's own code would be.
        app.exit(e, std::cerr, std::cerr);
        std::cerr << app.help();
        return 2;
    }

    if (play->parsed()) {
        // Until the window exists, a minute of the game played by the autoplayer stands in for it.
        std::fprintf(stderr, "tower play: the game window is not built yet; running one autoplayed simulated minute instead\n");
        std::string report;
        const int rc = app::RunSimulationCommand({60, 1, "", true}, &report);
        if (rc == 0) std::cout << report << '\n';
        return rc;
    }
    for (auto& action : actions) {
        const int rc = action();
        if (rc >= 0) return rc;
    }
    return 0;
}
