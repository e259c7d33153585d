#include "core/TableExport.h"

#include <gtest/gtest.h>

namespace {

ExtractedWebTable table(std::vector<std::string> headers,
                        std::vector<std::vector<std::string>> rows, std::string title = "Fees") {
    return ExtractedWebTable{"tbl-1", std::move(title), std::move(headers), std::move(rows)};
}

} // namespace

TEST(TableExport, RendersBothFormats) {
    struct Case {
        const char* name;
        ExtractedWebTable table;
        std::string csv;
        std::string markdown;
    };
    const Case cases[] = {
        {"plain table", table({"Item", "Amount"}, {{"Rent", "$1,200"}, {"Deposit", "$500"}}),
         "Item,Amount\nRent,\"$1,200\"\nDeposit,$500",
         "| Item | Amount |\n| --- | --- |\n| Rent | $1,200 |\n| Deposit | $500 |"},
        {"double quotes are doubled and the cell wrapped", table({}, {{"the \"Premises\"", "x"}}),
         "\"the \"\"Premises\"\"\",x",
         "| Col 1 | Col 2 |\n| --- | --- |\n| the \"Premises\" | x |"},
        {"a line break becomes a blank and does not wrap the cell",
         table({}, {{"due\non the 1st"}}), "due on the 1st",
         "| Col 1 |\n| --- |\n| due on the 1st |"},
        {"carriage returns are line breaks too", table({}, {{"a\r\nb\rc"}}), "a b c",
         "| Col 1 |\n| --- |\n| a b c |"},
        {"blanks and line breaks at the ends are trimmed in both",
         table({"  Item \n"}, {{" \tRent  "}}), "Item\nRent", "| Item |\n| --- |\n| Rent |"},
        {"headers without rows", table({"A", "B"}, {}), "A,B", "| A | B |\n| --- | --- |"},
        {"ragged rows without headers", table({}, {{"a", "b", "c"}, {"d"}, {"e", "f"}}),
         "a,b,c\nd\ne,f",
         "| Col 1 | Col 2 | Col 3 |\n| --- | --- | --- |\n| a | b | c |\n| d |  |  |\n"
         "| e | f |  |"},
        {"headers shorter than the rows are padded", table({"Item"}, {{"Rent", "$5"}}),
         "Item\nRent,$5", "| Item |  |\n| --- | --- |\n| Rent | $5 |"},
        {"a pipe is escaped in Markdown only", table({"a|b"}, {{"c | d"}}), "a|b\nc | d",
         "| a\\|b |\n| --- |\n| c \\| d |"},
        {"empty cells", table({"", "B"}, {{"", ""}}), ",B\n,", "|  | B |\n| --- | --- |\n|  |  |"},
        {"rows of no cells", table({}, {{}, {}}), "\n", ""},
        {"empty table", table({}, {}), "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TableExport::csv(c.table), c.csv);
        EXPECT_EQ(TableExport::markdown(c.table), c.markdown);
        EXPECT_EQ(TableExport::render(c.table, TableExport::Format::csv), c.csv);
        EXPECT_EQ(TableExport::render(c.table, TableExport::Format::markdown), c.markdown);
    }
}

TEST(TableExport, CopyConfirmationNamesTheTable) {
    EXPECT_EQ(
        TableExport::copyConfirmation(table({}, {}, "Payment Schedule"), TableExport::Format::csv),
        "Copied Payment Schedule for Excel / Numbers");
    EXPECT_EQ(TableExport::copyConfirmation(table({}, {}, "Payment Schedule"),
                                            TableExport::Format::markdown),
              "Copied Payment Schedule");
}
