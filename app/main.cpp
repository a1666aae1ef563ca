// The `tower` executable: one subcommand per way of running the game.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <vector>

#include "app/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"tower: an idle tower tycoon game"};
    app.require_subcommand(1);

    std::vector<app::Action> actions;
    actions.push_back(app::AddPlayCommand(app));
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

    for (auto& action : actions) {
        const int rc = action();
        if (rc >= 0) return rc;
    }
    return 0;
}
