#include "CliCommand.h"
#include "core/DOMDistiller.h"
#include "core/TableExport.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// tables FILE [--csv | --markdown]: distil an HTML file ("-" reads standard input) and print
// every table it holds, in page order, one blank line between tables. Markdown is the default:
// it reads well in a terminal and is the form the tables take in a page's clean text; --csv
// gives what the table panel copies for a spreadsheet. A page without tables prints nothing
// and is not an error.
int runTables(const std::vector<std::string>& args) {
    static constexpr const char* usage = "tables FILE [--csv | --markdown]";
    CliArguments parsed = CliArguments::parse(args, {}, {"--csv", "--markdown"});
    parsed.expectPositionals(1, 1, usage);
    if (parsed.has("--csv") && parsed.has("--markdown")) {
        throw CliError("choose one of --csv and --markdown (usage: brindlemar " +
                       std::string(usage) + ")");
    }
    const TableExport::Format format =
        parsed.has("--csv") ? TableExport::Format::csv : TableExport::Format::markdown;

    const std::string& path = parsed.positionals.front();
    const std::string html = CliInput::readFile(path);
    const PageDistillSnapshot snapshot = DOMDistiller::distill(html, CliInput::fileUrl(path));

    std::string out;
    for (const ExtractedWebTable& table : snapshot.tables) {
        if (!out.empty()) {
            out += '\n'; // the blank line between two tables
        }
        out += TableExport::render(table, format);
        out += '\n';
    }
    std::cout << out;
    return 0;
}

const CliRegistration registration{{"tables", "tables FILE [--csv | --markdown]", runTables}};

} // namespace
