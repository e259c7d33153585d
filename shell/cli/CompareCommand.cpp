#include "CliCommand.h"
#include "core/DOMDistiller.h"
#include "runtime/BMDiffEngine.h"
#include "runtime/Json.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// compare A B: distil two HTML files ("-" reads standard input) and compare their clean texts,
// each labelled with its page title; A is the baseline, B the revised version.
int runCompare(const std::vector<std::string>& args) {
    static constexpr const char* usage = "compare A B";
    CliArguments parsed = CliArguments::parse(args, {});
    parsed.expectPositionals(2, 2, usage);
    const std::string& pathA = parsed.positionals[0];
    const std::string& pathB = parsed.positionals[1];
    if (pathA == "-" && pathB == "-") {
        throw CliError("compare: standard input can be only one of the two documents");
    }
    std::string htmlA = CliInput::readFile(pathA);
    std::string htmlB = CliInput::readFile(pathB);
    PageDistillSnapshot a = DOMDistiller::distill(htmlA, CliInput::fileUrl(pathA));
    PageDistillSnapshot b = DOMDistiller::distill(htmlB, CliInput::fileUrl(pathB));
    std::cout << Json(BMDiffEngine::compareDocuments(a.cleanText, b.cleanText, a.title, b.title))
                     .dump(2, ' ', false, Json::error_handler_t::replace)
              << '\n';
    return 0;
}

const CliRegistration registration{{"compare", "compare A B", runCompare}};

} // namespace
