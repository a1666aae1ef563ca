/*
 * Runs the executable named by TOWER_TOWER_BIN through the shell, with its output sent to two
 * temporary files that are read back and then deleted.
 */
#include "Cli.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {
namespace {
std::string Slurp(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
}  // namespace

CliResult RunTower(const std::string& args) {
    const char* bin = std::getenv("TOWER_TOWER_BIN");
    if (!bin || !*bin) throw std::runtime_error("TOWER_TOWER_BIN is not set (run the tests through ctest)");
    const std::string base = "/tmp/tower-cli-" + std::to_string(::getpid()) + "-" + std::to_string(std::rand());
    const std::string outPath = base + ".out", errPath = base + ".err";
    // Standard input is /dev/null, so a command that reads it meets end of file instead of
    // waiting.
    const std::string command = std::string(bin) + " " + args + " >" + outPath + " 2>" + errPath + " </dev/null";
    const int status = std::system(command.c_str());
    CliResult r;
    // Anything but a normal exit, system() failing included, gives -1.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = Slurp(outPath);
    r.err = Slurp(errPath);
    std::remove(outPath.c_str());
    std::remove(errPath.c_str());
    return r;
}

}  // namespace testsupport
