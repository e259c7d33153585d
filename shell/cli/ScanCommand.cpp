#include "CliCommand.h"
#include "core/OutboundPrivacyShield.h"
#include "runtime/Json.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// scan [FILE]: the outbound privacy scan of a file, or of standard input without one.
int runScan(const std::vector<std::string>& args) {
    static constexpr const char* usage = "scan [FILE]";
    CliArguments parsed = CliArguments::parse(args, {});
    parsed.expectPositionals(0, 1, usage);
    std::string text = CliInput::readFile(parsed.positionals.empty() ? "-" : parsed.positionals[0]);
    // The text's bytes need not be valid UTF-8; such bytes are shown replaced.
    std::cout << Json(OutboundPrivacyShield::scan(text))
                     .dump(2, ' ', false, Json::error_handler_t::replace)
              << '\n';
    return 0;
}

const CliRegistration registration{{"scan", "scan [FILE]", runScan}};

} // namespace
