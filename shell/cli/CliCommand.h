#pragma once

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// The brindlemar command-line commands. Each command lives in its own file in this folder and
// registers itself with a static CliRegistration.

// Bad input on the command line: printed as one line on standard error, exit status 2.
struct CliError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct CliCommand {
    std::string name;  // "resolve", "--self-check", …
    std::string usage; // "resolve TEXT"
    // Runs with the arguments after the command name; returns the exit status.
    std::function<int(const std::vector<std::string>&)> run;
};

namespace CliRegistry {
void add(CliCommand command);
const CliCommand* find(std::string_view name);
std::vector<const CliCommand*> all(); // sorted by name
} // namespace CliRegistry

struct CliRegistration {
    explicit CliRegistration(CliCommand command) { CliRegistry::add(std::move(command)); }
};

// Arguments split into positionals and --flags. `valueFlags` take the next argument as their
// value; `switchFlags` take none. Any other argument starting with "--" is an unknown flag.
// A lone "-" is a positional (standard input).
struct CliArguments {
    std::vector<std::string> positionals;
    std::map<std::string, std::string> values;
    std::set<std::string> switches;

    static CliArguments parse(const std::vector<std::string>& args,
                              const std::set<std::string>& valueFlags,
                              const std::set<std::string>& switchFlags = {});

    // Throws CliError unless there are between min and max positionals.
    void expectPositionals(std::size_t min, std::size_t max, std::string_view usage) const;
    std::optional<std::string> value(const std::string& flag) const;
    bool has(const std::string& flag) const { return switches.count(flag) > 0; }
};

namespace CliInput {
// The whole content of `path`, or of standard input for "-". Throws CliError naming the path
// and the system's reason when it is missing or unreadable.
std::string readFile(const std::string& path);
// "file://" + the absolute path of `path` (for "-", "file:///dev/stdin").
std::string fileUrl(const std::string& path);
} // namespace CliInput
