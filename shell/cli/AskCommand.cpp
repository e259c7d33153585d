/*
 * Registers the ask command. The first positional is the question, and each later one is a file
 * that is read and distilled into a tab with a fresh random id. The local model client is then
 * installed and the multi-tab answer printed as indented JSON, with invalid UTF-8 replaced.
 */
#include "CliCommand.h"
#include "CliLocalModel.h"
#include "core/DOMDistiller.h"
#include "core/SecureBrowserIntelligence.h"
#include "runtime/Json.h"
#include "runtime/Uuid.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Answers a question across HTML files, each distilled as one open tab.
int runAsk(const std::vector<std::string>& args) {
    static const char* usage = "ask QUESTION FILE…";
    CliArguments parsed = CliArguments::parse(args, {});
    // At least one file must follow the question; there is no upper limit.
    parsed.expectPositionals(2, SIZE_MAX, usage);

    std::vector<TabIntelligenceContext> tabs;
    for (std::size_t i = 1; i < parsed.positionals.size(); ++i) {
        const std::string& path = parsed.positionals[i];
        std::string html = CliInput::readFile(path);
        tabs.push_back(
            {Uuid::randomString(), DOMDistiller::distill(html, CliInput::fileUrl(path))});
    }

    installLocalModel();
    MultiTabAnswer answer = SecureBrowserIntelligence::answer(parsed.positionals[0], tabs, true);
    std::cout << Json(answer).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 0;
}

const CliRegistration registration{{"ask", "ask QUESTION FILE…", runAsk}};

} // namespace
