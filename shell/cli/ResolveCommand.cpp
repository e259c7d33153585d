#include "CliCommand.h"
#include "core/SmartURLResolver.h"
#include "runtime/Json.h"

#include <iostream>
#include <string>
#include <variant>
#include <vector>

namespace {

Json describe(const SmartBarAction& action) {
    if (const auto* page = std::get_if<SmartBarAction::BuiltInPage>(&action.value)) {
        return Json{{"action", "builtInPage"}, {"name", page->name}};
    }
    if (const auto* go = std::get_if<SmartBarAction::Navigate>(&action.value)) {
        return Json{{"action", "navigate"}, {"url", go->url.string()}};
    }
    return Json{{"action", "askTabs"},
                {"question", std::get<SmartBarAction::AskTabs>(action.value).question}};
}

// Everything after the command is the address-bar text, taken as typed: it may start with
// "--" or "?" like anything else a user types. Several arguments are one text joined by
// blanks, as an unquoted shell line would have been typed.
int runResolve(const std::vector<std::string>& args) {
    if (args.empty()) {
        throw CliError("usage: brindlemar resolve TEXT");
    }
    std::string text;
    for (const std::string& arg : args) {
        if (&arg != &args.front()) {
            text += ' ';
        }
        text += arg;
    }
    // Command-line bytes need not be UTF-8; they are shown replaced rather than failing.
    std::cout << describe(SmartURLResolver::resolve(text))
                     .dump(-1, ' ', false, Json::error_handler_t::replace)
              << '\n';
    return 0;
}

const CliRegistration registration{{"resolve", "resolve TEXT", runResolve}};

} // namespace
