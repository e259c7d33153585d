#include "CliCommand.h"
#include "CliLocalModel.h"
#include "core/DOMDistiller.h"
#include "core/SecureBrowserIntelligence.h"
#include "runtime/Json.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Distils an HTML file and prints its verified brief. The brief is written by the local model
// server when one answers on the loopback interface, and deterministically otherwise.
int runBrief(const std::vector<std::string>& args) {
    static const char* usage = "brief FILE [--url URL]";
    CliArguments parsed = CliArguments::parse(args, {"--url"});
    parsed.expectPositionals(1, 1, usage);
    const std::string& path = parsed.positionals.front();
    std::string html = CliInput::readFile(path);
    PageDistillSnapshot snapshot =
        DOMDistiller::distill(html, parsed.value("--url").value_or(CliInput::fileUrl(path)));

    installLocalModel();
    VerifiedPageBrief brief = SecureBrowserIntelligence::verifiedBrief(snapshot, true);
    std::cout << Json(brief).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
    return 0;
}

const CliRegistration registration{{"brief", "brief FILE [--url URL]", runBrief}};

} // namespace
