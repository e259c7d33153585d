/*
 * Tests the scan subcommand, which reads text from a file, from "-", or from standard input when
 * no file is given. It prints a JSON report with the original text, a redacted copy where each
 * finding is replaced by a bracketed token, the list of findings, and a token map back to the
 * removed values. Refused input exits with 2 and writes one prefixed line to standard error.
 */
#include "CliRun.h"
#include "runtime/Json.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// A made-up key, put together at run time so that no secret-shaped string sits in the sources.
const std::string kKey = std::string("sk_") + "live_" + "51HxDemoOnlyNotARealKey00";
// One finding of each kind, one per line: an SSN-shaped number, the key and a card number, so the
// key is the second finding.
const std::string kText = "Client 123-45-6789\nkey " + kKey + "\ncard 4111-1111-1111-1111\n";

Json reportOf(const CliRun& run) {
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Json json = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << run.out;
    return json;
}

} // namespace

TEST(ScanCommand, ScansStandardInputWithoutAFile) {
    Json report = reportOf(CliRun::of({"scan"}, kText));
    EXPECT_EQ(report["originalText"], kText);
    EXPECT_EQ(report["redactedText"],
              "Client [REDACTED-SSN]\nkey [REDACTED-API-KEY]\ncard [REDACTED-CARD]\n");
    ASSERT_EQ(report["findings"].size(), 3u);
    EXPECT_EQ(report["findings"][1]["kind"], "API / Secret Key");
    // The token map gives back the exact value that was cut out.
    EXPECT_EQ(report["localTokenMap"]["[REDACTED-API-KEY]"], kKey);
}

TEST(ScanCommand, ScansAFileAndLeavesItAlone) {
    // The process id in the name keeps parallel test processes from sharing one file.
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("bm-scan-" + std::to_string(getpid()) + ".txt");
    std::ofstream(path, std::ios::binary) << kText;
    Json fromFile = reportOf(CliRun::of({"scan", path.string()}));
    Json fromDash = reportOf(CliRun::of({"scan", "-"}, kText));
    std::ifstream back(path, std::ios::binary);
    std::string content((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    // Reading the file back unchanged shows that scanning does not rewrite its input.
    EXPECT_EQ(content, kText);
    EXPECT_EQ(fromFile["redactedText"], fromDash["redactedText"]);
}

TEST(ScanCommand, CleanTextHasNoFindings) {
    // Dates and an invoice number look numeric but match none of the detectors, so the text passes
    // through as it is.
    Json report = reportOf(CliRun::of({"scan"}, "Invoice 2024-0117, due 03/15/2025."));
    EXPECT_EQ(report["redactedText"], report["originalText"]);
    EXPECT_TRUE(report["findings"].empty());
    EXPECT_TRUE(report["localTokenMap"].empty());
}

TEST(ScanCommand, BadInputIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"scan", "/nonexistent/paste.txt"}, "cannot read /nonexistent/paste.txt: no such file"},
        {{"scan", "/"}, "cannot read /: is a directory"},
        {{"scan", "a.txt", "b.txt"}, "usage: brindlemar scan [FILE]"},
        {{"scan", "--redact"}, "unknown option: --redact"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliRun run = CliRun::of(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "brindlemar: " + c.message + "\n");
    }
}
