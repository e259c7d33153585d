/*
 * Checks the three model tools: their names, descriptions and argument schemas, and how call()
 * reads the JSON arguments a model sends. Bad input never makes a call fail. It becomes a plain
 * message, or a field that reads as 0, or a day count clamped to the largest signed 64-bit value.
 */
#include "runtime/BMModelTools.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

TEST(BMModelTools, NamesDescriptionsAndArgumentSchemas) {
    BMFinancialMathTool financial;
    BMDeadlineCalculatorTool deadline;
    BMQuoteLookupTool quote({"page"});
    EXPECT_EQ(financial.name(), "calculateFinancialMath");
    EXPECT_EQ(deadline.name(), "calculateDeadlineCutoff");
    EXPECT_EQ(quote.name(), "lookupSourceQuote");
    EXPECT_EQ(financial.description(),
              "Computes exact dollar deltas, markup percentages, annualized monthly costs (x12), "
              "and lease money-factor APR (x2400).");
    EXPECT_EQ(deadline.description(), "Computes an exact calendar cutoff date by adding a day "
                                      "window to a notice or document date.");
    EXPECT_EQ(quote.description(), "Searches the user's supplied document pages and returns exact "
                                   "verbatim quotes with Page N markers.");

    const GenerationSchema money = financial.parameters();
    ASSERT_EQ(money.fields.size(), 4u);
    // GenerationField is compared whole, so name, type and description must all match.
    EXPECT_EQ(money.fields[2], (GenerationField{"monthlyRateUSD", GenerationFieldType::number,
                                                "Recurring monthly charge in USD to annualize "
                                                "x12 (0 if none)."}));
    const GenerationSchema window = deadline.parameters();
    ASSERT_EQ(window.fields.size(), 2u);
    EXPECT_EQ(window.fields[0].name, "startDateString");
    EXPECT_EQ(window.fields[0].type, GenerationFieldType::string);
    EXPECT_EQ(window.fields[1], (GenerationField{"daysToAdd", GenerationFieldType::integer,
                                                 "Number of days in the notice, appeal, or "
                                                 "payment window."}));
    EXPECT_EQ(quote.parameters().fields.at(0).description,
              "Keywords or topic to look up verbatim in the supplied pages.");
}

// Financial: 1200 to 1350 is +150, and 150 / 1200 is 12.5%. A baseline given as a string reads as
// 0, leaving only the $80 amount. Deadline: 2026-10-14 plus 30 days is 17 days to Oct 31, then 13
// more, giving Nov 13. A whole-valued 30.0 is accepted. The value 2.5 reads as 0 days and the call
// reports it cannot compute, and 2^64 − 1 is reported clamped to 9223372036854775807.
TEST(BMModelTools, CallsReadModelArgumentsWithoutFailing) {
    struct Case {
        const char* name;
        LanguageModelTool* tool;
        const char* arguments;
        const char* expected;
    };
    BMFinancialMathTool financial;
    BMDeadlineCalculatorTool deadline;
    const Case cases[] = {
        {"financial", &financial,
         R"({"baselineUSD":1200,"revisedUSD":1350,"monthlyRateUSD":0,"leaseMoneyFactor":0})",
         "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00"},
        {"mistyped field reads as 0", &financial, R"({"baselineUSD":"1200","revisedUSD":80})",
         "Amount: $80.00"},
        {"not JSON", &financial, "{baselineUSD: 5", "No positive numeric inputs provided."},
        {"not an object", &financial, "[1,2]", "No positive numeric inputs provided."},
        {"deadline", &deadline, R"({"startDateString":"2026-10-14","daysToAdd":30})",
         "Estimated 30-calendar-day cutoff from 2026-10-14: Nov 13, 2026 (verify exact "
         "business-day/service rules)."},
        {"whole-valued fraction of days", &deadline,
         R"({"startDateString":"2026-10-14","daysToAdd":30.0})",
         "Estimated 30-calendar-day cutoff from 2026-10-14: Nov 13, 2026 (verify exact "
         "business-day/service rules)."},
        {"fractional days", &deadline, R"({"startDateString":"2026-10-14","daysToAdd":2.5})",
         "Could not compute cutoff from '2026-10-14' + 0 days."},
        {"huge days", &deadline,
         R"({"startDateString":"2026-10-14","daysToAdd":18446744073709551615})",
         "Could not compute cutoff from '2026-10-14' + 9223372036854775807 days."},
        {"missing arguments", &deadline, "{}", "Could not compute cutoff from '' + 0 days."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tool->call(std::string_view(c.arguments)), c.expected);
    }
}

// A short document comes back whole whatever the query. The empty second page is skipped, but the
// third page keeps its "Page 3" marker.
TEST(BMModelTools, QuoteLookupReturnsEvidenceOrSaysThereIsNone) {
    BMQuoteLookupTool quote({"Security deposit: $1,200.", "", "Rent is due on the 1st."});
    EXPECT_EQ(quote.call(std::string_view(R"({"query":"deposit"})")),
              "Page 1: Security deposit: $1,200.\nPage 3: Rent is due on the 1st.");

    // Blank pages give no evidence, so the tool answers with its fixed no-match sentence.
    BMQuoteLookupTool blank({" ", "\n"});
    EXPECT_EQ(blank.call(std::string_view(R"({"query":"deposit"})")),
              "No matching verbatim text found in supplied pages.");

    // A long document where nothing matches the query or the added terms.
    std::vector<std::string> pages(5, std::string(300, 'z') + "\n" + std::string(300, 'q'));
    // Five pages of 601 characters exceed the budget, so ranking runs. Long runs of z and q match
    // nothing, and the no-match sentence comes back.
    BMQuoteLookupTool unrelated(pages);
    EXPECT_EQ(unrelated.call(std::string_view(R"({"query":"deposit"})")),
              "No matching verbatim text found in supplied pages.");
}

} // namespace
