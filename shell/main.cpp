/*
 * Dispatches the command line. A "--self-check" anywhere wins. No arguments opens the window shell
 * when linked and otherwise prints usage, help words print the sorted command list, and anything
 * else runs the command named first with the rest. Exit status is the command's own, 2 for bad
 * input or an unknown command, 1 for other std::exception.
 */
#include "CliCommand.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void printUsage(std::ostream& out) {
    out << "usage: brindlemar COMMAND [ARGS…]\n"
           "Commands:\n";
    for (const CliCommand* command : CliRegistry::all()) {
        out << "  brindlemar " << command->usage << '\n';
    }
}

int runCommand(const CliCommand& command, const std::vector<std::string>& args) {
    try {
        return command.run(args);
    } catch (const CliError& error) {
        std::cerr << "brindlemar: " << error.what() << '\n';
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "brindlemar: " << command.name << " failed: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

// Defined by the window shell when it is built; a weak default keeps the command-line tool
// usable on its own.
int runBrowserWindow(int argc, char** argv) __attribute__((weak));

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);

    // The self-check wins wherever it appears among the arguments.
    for (const std::string& arg : args) {
        if (arg == "--self-check") {
            // If no self-check command is registered the scan goes on and the argument falls
            // through to ordinary dispatch.
            if (const CliCommand* selfCheck = CliRegistry::find("--self-check")) {
                return runCommand(*selfCheck, {});
            }
        }
    }

    if (args.empty()) {
        // An undefined weak function has a null address, so this tests whether the window shell
        // was linked in.
        if (runBrowserWindow) {
            return runBrowserWindow(argc, argv);
        }
        printUsage(std::cout);
        return 0;
    }
    if (args.front() == "--help" || args.front() == "-h" || args.front() == "help") {
        printUsage(std::cout);
        return 0;
    }
    const CliCommand* command = CliRegistry::find(args.front());
    if (!command) {
        std::cerr << "brindlemar: unknown command: " << args.front()
                  << " (run brindlemar --help for the list)\n";
        return 2;
    }
    return runCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()));
}
