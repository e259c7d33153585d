/*
 * Tests SBI::answer, which answers one question across several open tabs, and the JSON form of its
 * MultiTabAnswer result. With the model off, the answer is built from the tabs alone. It has an
 * optional verified-math line from the tabs' amounts, followed by the best-ranked passages from
 * blocks and table rows, each cited with its tab. The AnswerWithModel fixture installs a
 * FakeLanguageModel so tests can script its replies and inspect the one request sent. A reply
 * naming a dollar figure no tab holds, a failed reply or a late one all yield exactly the
 * model-off answer.
 */
#include "SnapshotBuilder.h"
#include "core/SecureBrowserIntelligence.h"
#include "fakes/FakeLanguageModel.h"
#include "platform/ModelServices.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
namespace SBI = SecureBrowserIntelligence;

namespace {

const std::string kTabA = "AAAAAAAA-0000-4000-8000-000000000001";
const std::string kTabB = "BBBBBBBB-0000-4000-8000-000000000002";

TabIntelligenceContext tab(const std::string& id, PageDistillSnapshot snapshot) {
    return TabIntelligenceContext{id, std::move(snapshot)};
}

// Largest amounts are 1200 on tab A (beside 300) and 1350 on tab B, so the delta is +150, and 150
// / 1200 gives +12.5%.
std::vector<TabIntelligenceContext> twoQuotes() {
    return {tab(kTabA, SnapshotBuilder("Quote A")
                           .block("Roof repair estimate total is $1,200 for labor and materials.")
                           .block("Work starts next week.")
                           .amounts({1200, 300})
                           .build()),
            tab(kTabB, SnapshotBuilder("Quote B")
                           .block("Roof repair final invoice total is $1,350 including labor.")
                           .amounts({1350})
                           .build())};
}

// Installs the fake model before each test and clears it afterwards, so plain TEST cases run with
// no model installed.
class AnswerWithModel : public ::testing::Test {
protected:
    void SetUp() override { ModelServices::setOnDeviceModel(model); }
    void TearDown() override { ModelServices::setOnDeviceModel(nullptr); }

    std::shared_ptr<FakeLanguageModel> model = std::make_shared<FakeLanguageModel>();
};

} // namespace

TEST(MultiTabAnswer, EncodingOmitsAnAbsentMathCheck) {
    // Fields in order are question, answer, mathCheck, citations and usedOnDeviceModel. An empty
    // mathCheck is left out of the JSON rather than written as null, and decoding gives back an
    // equal value.
    MultiTabAnswer answer{"q", "a", std::nullopt, {}, false};
    EXPECT_EQ(Json(answer).dump(),
              R"({"question":"q","answer":"a","citations":[],"usedOnDeviceModel":false})");
    answer.mathCheck = "m";
    EXPECT_EQ(
        Json(answer).dump(),
        R"({"question":"q","answer":"a","mathCheck":"m","citations":[],"usedOnDeviceModel":false})");
    EXPECT_EQ(Json(answer).get<MultiTabAnswer>(), answer);
}

TEST_F(AnswerWithModel, NoQuestionOrNoReadableTabGivesTheNoInputAnswer) {
    struct Case {
        const char* name;
        std::string question;
        std::vector<TabIntelligenceContext> tabs;
        std::string trimmed;
    } cases[] = {
        {"blank question", " \n\t ", twoQuotes(), ""},
        {"no tabs", "  What is the fee?\n", {}, "What is the fee?"},
        {"tabs without text",
         "What is the fee?",
         {tab(kTabA, SnapshotBuilder("Empty").build()),
          tab(kTabB, SnapshotBuilder("None").build())},
         "What is the fee?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiTabAnswer answer = SBI::answer(c.question, c.tabs, true);
        EXPECT_EQ(answer, (MultiTabAnswer{c.trimmed,
                                          "Open at least one page with readable text to ask a "
                                          "question.",
                                          std::nullopt,
                                          {},
                                          false}));
    }
    // Allowing the model is not enough: with no question or no readable text, every case returns
    // before any request is made.
    EXPECT_TRUE(model->requests().empty());
}

// The math compares the largest amounts of the first two readable tabs as a change and a percent
// of the first. Without a usable delta it shows the first monthly price times twelve, and it joins
// both parts with " | " when both exist.
TEST(VerifiedMath, DeltaOfTheFirstTwoTabsElseTheAnnualisedMonthlyPrice) {
    auto page = [](double amount, const std::string& text) {
        return SnapshotBuilder("P").block(text).amounts({amount}).build();
    };
    // 100 and 100.01 differ by one cent, so the delta is skipped and 49.99 × 12 = 599.88 is shown.
    // 1200 to 1000 gives −200, and −200 / 1200 rounds to −16.7%, next to 90 × 12 = 1080.
    struct Case {
        const char* name;
        std::vector<TabIntelligenceContext> tabs;
        std::optional<std::string> math;
    } cases[] = {
        {"largest amounts 1200 and 1350", twoQuotes(),
         "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00"},
        {"equal within a cent falls back to the monthly price",
         {tab(kTabA, page(100, "Plan is $100 or $49.99/mo")),
          tab(kTabB, page(100.01, "Plan $100.01"))},
         "Annualized recurring cost: $599.88/yr ($49.99/mo x 12)"},
        {"one tab with a monthly price",
         {tab(kTabA, page(49.99, "Only $49.99/mo"))},
         "Annualized recurring cost: $599.88/yr ($49.99/mo x 12)"},
        {"delta with the monthly price alongside",
         {tab(kTabA, page(1200, "Was $1,200")),
          tab(kTabB, page(1000, "Now $1,000 or $90 per month"))},
         "Delta: -$200.00 (-16.7%) from $1200.00 to $1000.00 | Annualized recurring cost: "
         "$1080.00/yr ($90.00/mo x 12)"},
        {"a tab without amounts and no monthly price",
         {tab(kTabA, page(0, "Nothing priced")), tab(kTabB, page(10, "Ten dollars"))},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MultiTabAnswer answer = SBI::answer("roof repair cost", c.tabs, false);
        EXPECT_EQ(answer.mathCheck, c.math);
    }

    // Only the first two readable tabs are compared; an unreadable tab does not count.
    std::vector<TabIntelligenceContext> tabs = twoQuotes();
    // The blank tab put in front is skipped, so A and B stay the first two readable tabs, and the
    // 5000 on the appended fourth tab is never compared.
    tabs.insert(tabs.begin(),
                tab("CCCCCCCC-0000-4000-8000-000000000003", SnapshotBuilder("X").build()));
    tabs.push_back(tab("DDDDDDDD-0000-4000-8000-000000000004", page(5000, "Other $5,000")));
    EXPECT_EQ(SBI::answer("cost", tabs, false).mathCheck,
              "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00");
}

TEST(MultiTabFallback, AnswerIsMathThenTheTwoBestPassages) {
    MultiTabAnswer answer = SBI::answer("  roof repair total  ", twoQuotes(), false);
    EXPECT_EQ(answer.question, "roof repair total");
    EXPECT_FALSE(answer.usedOnDeviceModel);
    ASSERT_GE(answer.citations.size(), 2u);
    const VerifiedDOMCitation& best = answer.citations[0];
    const VerifiedDOMCitation& second = answer.citations[1];
    // The answer is the math line, ". ", then the two top citations each as "[tabTitle] quote", so
    // it follows the first two citation entries.
    EXPECT_EQ(answer.answer, "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00. [" +
                                 best.tabTitle + "] " + best.quote + " [" + second.tabTitle + "] " +
                                 second.quote);
    EXPECT_TRUE(best.isVerifiedVerbatim);
    EXPECT_TRUE(best.tabID == kTabA || best.tabID == kTabB);
    EXPECT_TRUE(best.blockID.has_value());
    EXPECT_NE(answer.answer.find("Roof repair"), std::string::npos);
}

// A table row becomes the passage "table title: cell — cell" with no block ID. The header row and
// a row as short as "A — $1" never become passages.
TEST(MultiTabFallback, TableRowsArePassagesWithTheirTableTitle) {
    ExtractedWebTable fees{
        "tbl-1", "Fee Schedule", {"Item", "Amount"}, {{"A", "$1"}, {"Late fee", "$25"}}};
    std::vector<TabIntelligenceContext> tabs{
        tab(kTabA, SnapshotBuilder("Bank").block("Welcome to the bank.").table(fees).build())};
    MultiTabAnswer answer = SBI::answer("late fee", tabs, false);
    ASSERT_FALSE(answer.citations.empty());
    EXPECT_EQ(answer.citations[0].quote, "Fee Schedule: Late fee \u2014 $25");
    EXPECT_FALSE(answer.citations[0].blockID.has_value());
    EXPECT_EQ(answer.citations[0].tabID, kTabA);
    for (const VerifiedDOMCitation& citation : answer.citations) {
        EXPECT_EQ(citation.quote.find("A \u2014 $1"), std::string::npos)
            << "short row is no passage";
        EXPECT_EQ(citation.quote.find("Item"), std::string::npos) << "headers are not indexed";
    }
}

// All four blocks share the matching words. A dollar figure ranks a block above a day window, and
// both together rank highest, giving blocks 3, 2, 1. The plain block 0 falls outside the three
// citations returned.
TEST(MultiTabFallback, DollarsAndDayWindowsRankAheadOfEqualPassages) {
    std::vector<TabIntelligenceContext> tabs{
        tab(kTabA, SnapshotBuilder("Policy")
                       .block("Refund policy applies here.")
                       .block("Refund policy applies here within 30 days.")
                       .block("Refund policy applies here for $5.")
                       .block("Refund policy applies here for $5 within 30 days.")
                       .build())};
    MultiTabAnswer answer = SBI::answer("refund policy", tabs, false);
    ASSERT_EQ(answer.citations.size(), 3u);
    EXPECT_EQ(answer.citations[0].blockID, "bm-b-3");
    EXPECT_EQ(answer.citations[1].blockID, "bm-b-2");
    EXPECT_EQ(answer.citations[2].blockID, "bm-b-1");
}

// No word of the question matches, so passages keep page order across tabs. The answer uses the
// first two, and the third citation is the first block of tab B. With no amounts there is no math
// line.
TEST(MultiTabFallback, UnrankedQuestionUsesTheFirstPassages) {
    std::vector<TabIntelligenceContext> tabs{
        tab(kTabA, SnapshotBuilder("One").block("Alpha text").block("Beta text").build()),
        tab(kTabB,
            SnapshotBuilder("Two").block("Gamma text").block("Delta text").block("Eps").build())};
    MultiTabAnswer answer = SBI::answer("zzz qqq", tabs, false);
    EXPECT_EQ(answer.answer, "[One] Alpha text [One] Beta text");
    ASSERT_EQ(answer.citations.size(), 3u);
    EXPECT_EQ(answer.citations[2].quote, "Gamma text");
    EXPECT_EQ(answer.citations[2].tabID, kTabB);
    EXPECT_FALSE(answer.mathCheck.has_value());
}

// "invented" is on no tab, yet the citations equal those of the model-off call. The answer text,
// math check and flag come from the model path.
TEST_F(AnswerWithModel, GroundedModelAnswerIsKeptAndItsPromptIsAsSpecified) {
    model->answerWith(R"({"answer":"Quote B is $150 more than Quote A ($1,350 vs $1,200).",)"
                      R"("supportingQuotes":["invented"]})");
    MultiTabAnswer answer = SBI::answer("Which roof repair total is higher?", twoQuotes(), true);
    EXPECT_TRUE(answer.usedOnDeviceModel);
    EXPECT_EQ(answer.answer, "Quote B is $150 more than Quote A ($1,350 vs $1,200).");
    EXPECT_EQ(answer.mathCheck, "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00");
    EXPECT_EQ(answer,
              (MultiTabAnswer{
                  answer.question, answer.answer, answer.mathCheck,
                  SBI::answer("Which roof repair total is higher?", twoQuotes(), false).citations,
                  true}));

    ASSERT_EQ(model->requests().size(), 1u);
    const FakeLanguageModel::Request request = model->requests().front();
    EXPECT_EQ(request.instructions,
              "Answer the user's question concisely using ONLY the supplied Open Tab Passages and "
              "Verified Math.\nNever invent figures or external facts.");
    EXPECT_EQ(request.toolNames,
              (std::vector<std::string>{"calculateFinancialMath", "calculateDeadlineCutoff"}));
    EXPECT_EQ(request.schema, GuidedMultiTabResponse::generationSchema());
    // The prompt opens with the question, the math line, a blank line and the passages header. The
    // check stops at "Quote " because which tab is listed first is not pinned here.
    const std::string prefix = "Question: Which roof repair total is higher?\n"
                               "Verified Math: Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00\n"
                               "\nRelevant Open Tab Passages:\n[Tab: Quote ";
    EXPECT_EQ(request.prompt.substr(0, prefix.size()), prefix);
    EXPECT_NE(request.prompt.find("\n[Tab: Quote "), std::string::npos);
}

TEST_F(AnswerWithModel, UnsupportedDollarFigureOrFailureGivesTheFallbackAnswer) {
    const MultiTabAnswer fallback = SBI::answer("roof repair total", twoQuotes(), false);

    // $1,999 is on neither tab, so the whole model answer is dropped.
    model->answerWith(R"({"answer":"Quote B costs $1,999.","supportingQuotes":[]})");
    EXPECT_EQ(SBI::answer("roof repair total", twoQuotes(), true), fallback);

    // A scripted reply with no text counts as a failure.
    model->setReply({{}, {}, 0ms, std::nullopt});
    EXPECT_EQ(SBI::answer("roof repair total", twoQuotes(), true), fallback);

    // A reply delayed 5s against a 200ms deadline: the call must return the fallback well within
    // 1.5s instead of waiting.
    model->setReply({{}, {}, 5s, R"({"answer":"Too late.","supportingQuotes":[]})"});
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(SBI::answer("roof repair total", twoQuotes(), true, 200ms), fallback);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
}
