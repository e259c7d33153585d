/*
 * Tests the tables subcommand, which prints every table of an HTML file or standard input, as CSV
 * with --csv or as Markdown otherwise, with one blank line between tables. The error cases require
 * each refusal to be a single line on standard error that names the bad flag, the missing file or
 * the usage.
 */
#include "CliRun.h"
#include "core/BuiltInProofPages.h"

#include <gtest/gtest.h>

namespace {

const std::string kTwoTables = std::string(BM_TEST_DATA_DIR) + "/tables/two-tables.html";

// The fixture's tables: a captioned one with a quoted, a comma-holding, a piped and a padded
// cell and a short row; an empty one (dropped, but it takes number 2); a ragged one without
// headers.
const std::string kTwoTablesCsv = "Option,Note,Price\n"
                                  "Basic,\"Says \"\"no frills\"\", honestly\",\"$1,200.00\"\n"
                                  "Plus | Pro,padded\n"
                                  "\n"
                                  "a,b,c\n"
                                  "d\n";
// Markdown escapes a pipe inside a cell as \|, gives the headerless table numbered Col headers,
// and pads short rows to the header width. The CSV above instead keeps the short row as the single
// field d and quotes fields holding a comma or a quote, doubling inner quotes, so Says "no
// frills", honestly becomes "Says ""no frills"", honestly".
const std::string kTwoTablesMarkdown = "| Option | Note | Price |\n"
                                       "| --- | --- | --- |\n"
                                       "| Basic | Says \"no frills\", honestly | $1,200.00 |\n"
                                       "| Plus \\| Pro | padded |  |\n"
                                       "\n"
                                       "| Col 1 | Col 2 | Col 3 |\n"
                                       "| --- | --- | --- |\n"
                                       "| a | b | c |\n"
                                       "| d |  |  |\n";

TEST(TablesCommand, RendersEveryTableWithOneBlankLineBetweenThem) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const std::string& expected;
    };
    // The last case shows the format flag is accepted before the file name as well as after it.
    const Case cases[] = {
        {"csv", {"tables", kTwoTables, "--csv"}, kTwoTablesCsv},
        {"markdown", {"tables", kTwoTables, "--markdown"}, kTwoTablesMarkdown},
        {"markdown by default", {"tables", kTwoTables}, kTwoTablesMarkdown},
        {"flag before the file", {"tables", "--csv", kTwoTables}, kTwoTablesCsv},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.err, "");
        EXPECT_EQ(run.out, c.expected);
    }
}

TEST(TablesCommand, ReadsTheBaselineSampleFromStandardInput) {
    // "-" reads the page from standard input, here the built-in demo-contract page; the date and
    // amount cells are quoted because they contain commas.
    CliRun run =
        CliRun::of({"tables", "-", "--csv"}, BuiltInProofPages::page("demo-contract").html);
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, "Milestone,Deliverable,Due Date,Fixed Amount\n"
                       "Phase 1,Local vault deployment and workstation hardening,\"Dec 18, 2026\","
                       "\"$6,500.00\"\n"
                       "Phase 2,Staff training and zero-egress audit sign-off,\"Jan 15, 2027\","
                       "\"$8,000.00\"\n"
                       "Total,Complete fixed-scope engagement,\"Jan 15, 2027\",\"$14,500.00\"\n");
}

TEST(TablesCommand, APageWithoutTablesPrintsNothing) {
    CliRun run = CliRun::of({"tables", "-"}, BuiltInProofPages::page("demo-portal").html);
    EXPECT_EQ(run.exitCode, 0);
    // A page with no tables produces empty output, not even a newline.
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
}

TEST(TablesCommand, BadInputIsOneLineOnStandardError) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* mentioned;
    };
    // Only one format may be chosen, and format flags take no value, so --csv=yes is refused with
    // a message naming --csv.
    const Case cases[] = {
        {"both formats", {"tables", kTwoTables, "--csv", "--markdown"}, "--csv"},
        {"unknown flag", {"tables", kTwoTables, "--tsv"}, "--tsv"},
        {"flag with a value", {"tables", kTwoTables, "--csv=yes"}, "--csv"},
        {"no file", {"tables", "--csv"}, "tables FILE"},
        {"two files", {"tables", kTwoTables, kTwoTables}, "tables FILE"},
        {"missing file", {"tables", "/nonexistent/page.html"}, "/nonexistent/page.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(c.mentioned), std::string::npos) << run.err;
    }
}

} // namespace
