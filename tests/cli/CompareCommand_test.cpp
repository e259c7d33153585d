/*
 * Runs the compare subcommand through CliRun, which takes the arguments plus optional standard
 * input and reports the exit code and the captured standard output and error. One test checks the
 * JSON report for two fixture quotes field by field and in key order. One checks that "-" reads a
 * document from standard input and gives output identical to the file run. One checks that each
 * refused argument list exits with 2, prints nothing on standard output and writes one prefixed
 * line to standard error.
 */
#include "CliRun.h"
#include "runtime/Json.h"

#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Amounts are printed in the user's locale; these expectations are written for the US.
const bool kLocaleFixed = [] { return setenv("LC_ALL", "en_US.UTF-8", 1) == 0; }();

const std::string kV1 = std::string(BM_TEST_DATA_DIR) + "/compare/quote-v1.html";
const std::string kV2 = std::string(BM_TEST_DATA_DIR) + "/compare/quote-v2.html";

} // namespace

TEST(CompareCommand, ComparesTheCleanTextsOfTwoPages) {
    // The locale is set during static initialization, before any test runs; asserting its result
    // here makes a failed setenv fail this test rather than show up as mismatched currency
    // strings.
    ASSERT_TRUE(kLocaleFixed);
    CliRun run = CliRun::of({"compare", kV1, kV2});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Json report = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << run.out;
    std::vector<std::string> keys;
    // The expected order below is not alphabetical, so this check relies on Json keeping keys in
    // the order they appear in the printed text.
    for (const auto& item : report.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"versionALabel", "versionBLabel", "dollarDelta",
                                              "addedLines", "removedLines", "summaryHeadline",
                                              "combinedExcerpt"}));
    EXPECT_EQ(report["versionALabel"], "Roof Repair Quote");
    EXPECT_EQ(report["versionBLabel"], "Roof Repair Quote (Revised)");
    // Worked numbers: 1,150 minus 1,000 is +150, and 150 / 1,000 is +15%.
    EXPECT_EQ(report["dollarDelta"]["summary"], "Increased from $1,000 to $1,150: +$150 (+15%)");
    EXPECT_EQ(report["addedLines"],
              Json::array({"Total due: $1,150.00 on completion of the work.",
                           "A permit fee is charged separately by the city."}));
    EXPECT_EQ(report["removedLines"],
              Json::array({"Total due: $1,000.00 on completion of the work.",
                           "The contractor removes all debris from the site."}));
    // The headline joins the dollar summary with the added and removed line counts, separated by
    // middle dots (U+00B7).
    EXPECT_EQ(report["summaryHeadline"],
              "Increased from $1,000 to $1,150: +$150 (+15%) \u00B7 2 added \u00B7 2 removed");
}

TEST(CompareCommand, ReadsOneDocumentFromStandardInput) {
    std::ifstream file(kV2, std::ios::binary);
    std::ostringstream html;
    html << file.rdbuf();
    CliRun fromDash = CliRun::of({"compare", kV1, "-"}, html.str());
    CliRun fromFile = CliRun::of({"compare", kV1, kV2});
    ASSERT_EQ(fromDash.exitCode, 0) << fromDash.err;
    EXPECT_EQ(fromDash.out, fromFile.out);
}

TEST(CompareCommand, BadInputIsRefusedWithAMessage) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Case> cases = {
        {{"compare", kV1}, "usage: brindlemar compare A B"},
        {{"compare", kV1, kV2, kV2}, "usage: brindlemar compare A B"},
        {{"compare", kV1, "/nonexistent/b.html"}, "cannot read /nonexistent/b.html: no such file"},
        {{"compare", "-", "-"}, "compare: standard input can be only one of the two documents"},
        {{"compare", kV1, kV2, "--side-by-side"}, "unknown option: --side-by-side"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        CliRun run = CliRun::of(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "brindlemar: " + c.message + "\n");
    }
}
