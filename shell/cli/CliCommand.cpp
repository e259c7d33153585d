/*
 * Keeps the process-wide command registry that static registrations fill, splits raw arguments
 * into positionals, valued flags and switches, and reads command input from a file or standard
 * input. Every bad-input case throws CliError for the dispatcher to report.
 */
#include "CliCommand.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <system_error>

namespace {
// Built on first use, so registrations in other files' static initializers find it constructed
// whatever order those files initialize in.
std::vector<CliCommand>& registry() {
    static std::vector<CliCommand> commands;
    return commands;
}
} // namespace

namespace CliRegistry {

void add(CliCommand command) {
    registry().push_back(std::move(command));
}

// Returns the first match, so of two commands sharing a name the one registered earlier wins.
const CliCommand* find(std::string_view name) {
    for (const CliCommand& command : registry()) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

// The pointers stay valid only while no further command is added to the registry.
std::vector<const CliCommand*> all() {
    std::vector<const CliCommand*> list;
    for (const CliCommand& command : registry()) {
        list.push_back(&command);
    }
    std::sort(list.begin(), list.end(),
              [](const CliCommand* a, const CliCommand* b) { return a->name < b->name; });
    return list;
}

} // namespace CliRegistry

CliArguments CliArguments::parse(const std::vector<std::string>& args,
                                 const std::set<std::string>& valueFlags,
                                 const std::set<std::string>& switchFlags) {
    CliArguments parsed;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Requiring more than two characters leaves a bare "--" and a lone "-" as positionals.
        if (arg.size() > 2 && arg.rfind("--", 0) == 0) {
            std::string flag = arg;
            std::optional<std::string> inlineValue;
            // Only the first '=' splits: "--url=a=b" gives flag "--url" and value "a=b", and
            // "--url=" gives an empty value.
            if (std::size_t eq = arg.find('='); eq != std::string::npos) {
                flag = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
            if (valueFlags.count(flag)) {
                if (inlineValue) {
                    parsed.values[flag] = *inlineValue;
                } else if (i + 1 < args.size()) {
                    // The next argument is taken as the value even if it starts with "--".
                    parsed.values[flag] = args[++i];
                } else {
                    throw CliError("option " + flag + " needs a value");
                }
            } else if (switchFlags.count(flag) && !inlineValue) {
                parsed.switches.insert(flag);
            } else {
                throw CliError("unknown option: " + arg);
            }
        } else {
            parsed.positionals.push_back(arg);
        }
    }
    return parsed;
}

void CliArguments::expectPositionals(std::size_t min, std::size_t max,
                                     std::string_view usage) const {
    if (positionals.size() < min || positionals.size() > max) {
        throw CliError("usage: brindlemar " + std::string(usage));
    }
}

std::optional<std::string> CliArguments::value(const std::string& flag) const {
    auto it = values.find(flag);
    if (it == values.end()) {
        return std::nullopt;
    }
    return it->second;
}

namespace CliInput {

std::string readFile(const std::string& path) {
    if (path == "-") {
        std::ostringstream buffer;
        buffer << std::cin.rdbuf();
        return buffer.str();
    }
    // The error_code overloads do not throw; a failed check reads as false, so an inaccessible
    // path reports "no such file".
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        throw CliError("cannot read " + path + ": no such file");
    }
    if (std::filesystem::is_directory(path, ec)) {
        throw CliError("cannot read " + path + ": is a directory");
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw CliError("cannot read " + path + ": " + std::strerror(errno));
    }
    std::string content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Only bad() counts: reading to the end sets eofbit, which is expected.
    if (file.bad()) {
        throw CliError("cannot read " + path + ": " + std::strerror(errno));
    }
    return content;
}

std::string fileUrl(const std::string& path) {
    if (path == "-") {
        return "file:///dev/stdin";
    }
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    return "file://" + (ec ? path : absolute.lexically_normal().string());
}

} // namespace CliInput
