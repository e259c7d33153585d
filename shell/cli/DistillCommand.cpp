#include "CliCommand.h"
#include "core/DOMDistiller.h"
#include "runtime/Json.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

void printSnapshot(const PageDistillSnapshot& snapshot) {
    // A page's bytes need not be valid UTF-8; such bytes are shown replaced.
    std::cout << Json(snapshot).dump(2, ' ', false, Json::error_handler_t::replace) << '\n';
}

// distill FILE [--url URL]: the source path over an HTML file ("-" reads standard input).
int runDistill(const std::vector<std::string>& args) {
    static constexpr const char* usage = "distill FILE [--url URL]";
    CliArguments parsed = CliArguments::parse(args, {"--url"});
    parsed.expectPositionals(1, 1, usage);
    const std::string& path = parsed.positionals.front();
    std::string html = CliInput::readFile(path);
    std::string url = parsed.value("--url").value_or(CliInput::fileUrl(path));
    printSnapshot(DOMDistiller::distill(html, url));
    return 0;
}

// distill-json FILE --url URL: the live path over a saved result of the extraction script.
// JSON that does not decode is not an error: it gives the empty snapshot titled "New Tab".
int runDistillJSON(const std::vector<std::string>& args) {
    static constexpr const char* usage = "distill-json FILE --url URL";
    CliArguments parsed = CliArguments::parse(args, {"--url"});
    parsed.expectPositionals(1, 1, usage);
    std::optional<std::string> url = parsed.value("--url");
    if (!url) {
        throw CliError(std::string("usage: brindlemar ") + usage);
    }
    std::string json = CliInput::readFile(parsed.positionals.front());
    printSnapshot(DOMDistiller::distillJSON(json, *url));
    return 0;
}

const CliRegistration distillRegistration{{"distill", "distill FILE [--url URL]", runDistill}};
const CliRegistration distillJSONRegistration{
    {"distill-json", "distill-json FILE --url URL", runDistillJSON}};

} // namespace
