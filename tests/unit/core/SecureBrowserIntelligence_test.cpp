/*
 * Tests the single-page side of SBI: citation identity and JSON, monthly price reading, the
 * deterministic brief and its fallback citations, checking quotes against page blocks, the widget
 * plan seed, and verifiedBrief with and without the model. SnapshotBuilder pages give their blocks
 * the IDs bm-b-0, bm-b-1 and so on in order, as the expected citations show. The WithModel fixture
 * installs a FakeLanguageModel whose replies are scripted with the brief helper. A model brief is
 * trimmed or discarded when its figures or quotes fail the page checks. A failed, disallowed,
 * unavailable or late model yields the deterministic brief.
 */
#include "SnapshotBuilder.h"
#include "core/SecureBrowserIntelligence.h"
#include "fakes/FakeLanguageModel.h"
#include "platform/ModelServices.h"
#include "runtime/BMCurrencyFormat.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>

using namespace std::chrono_literals;
namespace SBI = SecureBrowserIntelligence;

namespace {

// Builds a reply in the shape the brief schema asks for: a headline, takeaways and the quotes to
// be checked against the page.
Json brief(const std::string& headline, const std::vector<std::string>& takeaways,
           const std::vector<std::string>& quotes) {
    return Json{{"headline", headline}, {"takeaways", takeaways}, {"verbatimQuotes", quotes}};
}

// Block IDs are bm-b-0 for the h1, bm-b-1 for rent and deposit, bm-b-2 for the notice and bm-b-3
// for pets. The one listed injection must be carried into briefs.
PageDistillSnapshot leasePage() {
    return SnapshotBuilder("Apartment Lease", "leases.example.com")
        .block("Apartment Lease", "h1")
        .block("Monthly rent is $1,200 and the security deposit is $2,400.")
        .block("Tenant must give notice 30 days before moving out.")
        .block("Pets are welcome.")
        .amounts({1200, 2400})
        .deadlines({"30 days"})
        .injections(1)
        .build();
}

// Installs a scripted model for one test and removes it afterwards.
class WithModel : public ::testing::Test {
protected:
    void SetUp() override { ModelServices::setOnDeviceModel(model); }
    void TearDown() override { ModelServices::setOnDeviceModel(nullptr); }

    std::shared_ptr<FakeLanguageModel> model = std::make_shared<FakeLanguageModel>();
};

} // namespace

// id() builds a tab-less citation as "active-" plus the block ID, or, with no block ID, plus at
// most the first 16 quote characters ("A quote longer t" is 16). A tabbed citation is the tab ID,
// "-" and the block ID. The JSON leaves out an absent tab or block ID.
TEST(VerifiedDOMCitation, IdentityAndEncoding) {
    VerifiedDOMCitation withBlock{std::nullopt, "T", std::string("bm-b-4"), "quote", true};
    VerifiedDOMCitation noBlock{std::nullopt, "T", std::nullopt, "A quote longer than sixteen",
                                false};
    VerifiedDOMCitation shortQuote{std::nullopt, "T", std::nullopt, "short", false};
    VerifiedDOMCitation inTab{std::string("0F0E0D0C-0000-4000-8000-000000000001"), "T",
                              std::string("k7"), "q", true};
    EXPECT_EQ(withBlock.id(), "active-bm-b-4");
    EXPECT_EQ(noBlock.id(), "active-A quote longer t");
    EXPECT_EQ(shortQuote.id(), "active-short");
    EXPECT_EQ(inTab.id(), "0F0E0D0C-0000-4000-8000-000000000001-k7");

    EXPECT_EQ(
        Json(noBlock).dump(),
        R"({"tabTitle":"T","quote":"A quote longer than sixteen","isVerifiedVerbatim":false})");
    EXPECT_EQ(Json(inTab).dump(), R"({"tabID":"0F0E0D0C-0000-4000-8000-000000000001",)"
                                  R"("tabTitle":"T","blockID":"k7","quote":"q",)"
                                  R"("isVerifiedVerbatim":true})");
    EXPECT_EQ(Json(inTab).get<VerifiedDOMCitation>(), inTab);
}

// The result is the first dollar figure followed by "/mo", "/ month", "per month" or "monthly" in
// any letter case. A blank after "$" is allowed, as are comma groups or plain digits. With no "$"
// or no monthly word, the result is 0.
TEST(MonthlyAmount, ReadsTheFirstMonthlyPriceWithTheCommonAmountSyntax) {
    struct Case {
        const char* name;
        const char* text;
        double amount;
    } cases[] = {
        {"per mo", "Only $49.99/mo after trial", 49.99},
        {"slash month with blank", "Fee: $ 30 / month", 30},
        {"per month grouped", "Rent $1,200 per month", 1200},
        {"monthly ungrouped (four digits)", "Rent of $1200 monthly", 1200},
        {"slash month ungrouped", "Pay $1500/Month", 1500},
        {"large grouped", "$12,500.50 per   month", 12500.50},
        {"first match wins", "$10/mo or $100/mo", 10},
        {"no monthly amount", "Total $1,200 due today", 0},
        {"no dollar sign", "1200 per month", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // EXPECT_DOUBLE_EQ tolerates the tiny rounding of values such as 49.99 and 12500.50.
        EXPECT_DOUBLE_EQ(SBI::monthlyAmount(c.text), c.amount);
    }
}

// Takeaways come as amounts, deadlines, tables, then long non-h1 blocks, with at most three lines
// in these cases. The amount and deadline lines keep their first three entries. The table line
// counts body rows only, 3 + 4 = 7. A block needs at least 28 characters. The word-count line
// appears only when nothing else qualifies.
TEST(DeterministicBrief, TakeawaysInTheirFixedOrder) {
    struct Case {
        const char* name;
        PageDistillSnapshot snapshot;
        std::vector<std::string> takeaways;
    } cases[] = {
        {"amounts in page order, three at most, in the user's locale",
         SnapshotBuilder("Prices").block("x").amounts({1200, 49.5, 7, 99}).build(),
         {"Key amounts detected on page: " + BMCurrencyFormat::formatDollars(1200) + ", " +
          BMCurrencyFormat::formatDollars(49.5) + ", " + BMCurrencyFormat::formatDollars(7) + "."}},
        {"deadlines joined with middle dots",
         SnapshotBuilder("D")
             .block("x")
             .deadlines({"30 days", "Oct 1, 2026", "2026-10-14", "5 days"})
             .build(),
         {"Time windows & dates referenced: 30 days \u00B7 Oct 1, 2026 \u00B7 2026-10-14."}},
        {"tables with their body rows",
         SnapshotBuilder("T")
             .block("x")
             .table({"tbl-1", "A", {"h"}, {{"1"}, {"2"}, {"3"}}})
             .table({"tbl-2", "B", {}, {{"1"}, {"2"}, {"3"}, {"4"}}})
             .build(),
         {"2 structured table(s) (7 rows) ready for 1-click CSV or Markdown export."}},
        {"long blocks but never h1; 27 characters is too short, 28 is enough",
         SnapshotBuilder("B")
             .block("A very long heading that would qualify", "h1")
             .block(std::string(27, 'a'))
             .block(std::string(28, 'b'))
             .block("Another paragraph of enough length.")
             .block("A third paragraph that is never reached.")
             .block("A fourth paragraph that is never reached.")
             .build(),
         {std::string(28, 'b'), "Another paragraph of enough length.",
          "A third paragraph that is never reached."}},
        {"amount line then two blocks",
         SnapshotBuilder("C")
             .block("First long paragraph of the page text.")
             .block("Second long paragraph of the page text.")
             .block("Third long paragraph of the page text.")
             .amounts({5})
             .build(),
         {"Key amounts detected on page: $5.", "First long paragraph of the page text.",
          "Second long paragraph of the page text."}},
        {"nothing to say but the word count",
         SnapshotBuilder("W").block("Short text.").words(42).build(),
         {"Distilled 42 words with zero external network calls."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With the model not allowed, the headline is the page title and the flag stays false.
        VerifiedPageBrief brief = SBI::verifiedBrief(c.snapshot, false);
        EXPECT_EQ(brief.takeaways, c.takeaways);
        EXPECT_EQ(brief.headline, c.snapshot.title);
        EXPECT_FALSE(brief.usedOnDeviceModel);
    }
}

// formatDollars follows the user's locale, so exact text is checked only under en_US. There whole
// dollars drop the cents ($7), and 49.5 gets two decimals ($49.50).
TEST(DeterministicBrief, AmountsReadAsUsEnglishMoney) {
    if (BMCurrencyFormat::userLocaleName() != "en_US") {
        GTEST_SKIP() << "money follows the user's locale, here "
                     << BMCurrencyFormat::userLocaleName();
    }
    PageDistillSnapshot page =
        SnapshotBuilder("Prices").block("x").amounts({1200, 49.5, 7}).build();
    EXPECT_EQ(SBI::verifiedBrief(page, false).takeaways.front(),
              "Key amounts detected on page: $1,200, $49.50, $7.");
}

// The brief keeps the plan passed in and the snapshot's injection count. Its citations carry no
// tab ID because none was given.
TEST(DeterministicBrief, CarriesThePlanTamperingCountAndFallbackCitations) {
    PageDistillSnapshot page = leasePage();
    BMGenerativeUIPlan plan = SBI::widgetSeed(page);
    VerifiedPageBrief brief = SBI::deterministicBrief(page, plan);
    EXPECT_EQ(brief.uiPlan, plan);
    EXPECT_EQ(brief.neutralizedPromptInjections, 1);
    ASSERT_FALSE(brief.citations.empty());
    // The block with the dollar figures ranks first for fees and deposits.
    EXPECT_EQ(brief.citations.front().blockID, "bm-b-1");
    EXPECT_TRUE(brief.citations.front().isVerifiedVerbatim);
    EXPECT_FALSE(brief.citations.front().tabID.has_value());
}

// A page with no blocks gives no citations. When no block ranks, the first two blocks are cited in
// order with the given tab ID and the page title. "Tiny." has 5 characters, under the 8 needed for
// verbatim.
TEST(FallbackCitations, RankedBlocksElseTheFirstTwoElseNone) {
    EXPECT_TRUE(SBI::fallbackCitations(SnapshotBuilder("Empty").build(), std::nullopt).empty());

    PageDistillSnapshot unrelated =
        SnapshotBuilder("U").block("Tiny.").block("Blue skies").block("Warm wind").build();
    std::vector<VerifiedDOMCitation> firstTwo =
        SBI::fallbackCitations(unrelated, std::string("TAB"));
    ASSERT_EQ(firstTwo.size(), 2u);
    EXPECT_EQ(firstTwo[0].blockID, "bm-b-0");
    EXPECT_EQ(firstTwo[1].blockID, "bm-b-1");
    EXPECT_EQ(firstTwo[0].tabID, "TAB");
    EXPECT_EQ(firstTwo[0].tabTitle, "U");
    EXPECT_FALSE(firstTwo[0].isVerifiedVerbatim) << "under 8 characters is never verbatim";
    EXPECT_TRUE(firstTwo[1].isVerifiedVerbatim);

    // Equal wording: the block with a dollar sign outranks the one without.
    PageDistillSnapshot fees = SnapshotBuilder("F")
                                   .block("The payment fee applies.")
                                   .block("The payment fee applies: $5.")
                                   .build();
    std::vector<VerifiedDOMCitation> ranked = SBI::fallbackCitations(fees, std::nullopt);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].blockID, "bm-b-1");
}

// A quote is trimmed and needs at least 12 characters. It is matched without regard to case, and a
// match inside a block yields that block's whole text and ID. A quote running across blocks cites
// the first block found inside it: "Short one." is cited though its own text has only 10
// characters.
TEST(VerifiedCitations, QuotesAreCheckedAndTiedToBlocks) {
    PageDistillSnapshot page = SnapshotBuilder("Terms")
                                   .block("Late payments incur a fee of $25 after 10 days.")
                                   .block("Short one.")
                                   .block("Cancellation requires written notice.")
                                   .build();
    struct Case {
        const char* name;
        std::string quote;
        std::optional<VerifiedDOMCitation> expected;
    } cases[] = {
        {"inside a paragraph gives the whole paragraph", "  incur a fee of $25 ",
         VerifiedDOMCitation{std::nullopt, "Terms", std::string("bm-b-0"),
                             "Late payments incur a fee of $25 after 10 days.", true}},
        {"other case still verbatim, tied through the lower-cased block", "LATE PAYMENTS INCUR",
         VerifiedDOMCitation{std::nullopt, "Terms", std::string("bm-b-0"),
                             "Late payments incur a fee of $25 after 10 days.", true}},
        {"11 characters is too short even when present", "Late paymen", std::nullopt},
        {"12 characters is enough", "Late payment",
         VerifiedDOMCitation{std::nullopt, "Terms", std::string("bm-b-0"),
                             "Late payments incur a fee of $25 after 10 days.", true}},
        {"not on the page", "Late payments are forgiven entirely.", std::nullopt},
        {"spanning two blocks: the first block it contains",
         "Short one.\nCancellation requires written notice.",
         VerifiedDOMCitation{std::nullopt, "Terms", std::string("bm-b-1"), "Short one.", true}},
        {"blank", " \n ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One quote per case with no tab ID, so citations carry none.
        std::vector<VerifiedDOMCitation> got =
            SBI::verifiedCitations({c.quote}, page, std::nullopt);
        if (c.expected) {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], *c.expected);
        } else {
            EXPECT_TRUE(got.empty());
        }
    }

    // A verbatim quote that no single block holds keeps its own trimmed text, without a block.
    PageDistillSnapshot joined = SnapshotBuilder("J")
                                     .block("First half")
                                     .block("the second half ends")
                                     .cleanText("First half the second half ends")
                                     .build();
    // " half the second " trims to 15 characters. It is found in cleanText but in no single block,
    // so the citation keeps the trimmed quote and no block ID.
    std::vector<VerifiedDOMCitation> loose =
        SBI::verifiedCitations({" half the second "}, joined, std::nullopt);
    ASSERT_EQ(loose.size(), 1u);
    EXPECT_FALSE(loose[0].blockID.has_value());
    EXPECT_EQ(loose[0].quote, "half the second");
}

// $1200/month reads as 1200 a month, so the first widget is the annualized meter at 1200 × 12 =
// 14400.
TEST(WidgetSeed, MonthlyAmountsOfFourDigitsCountAsRecurringCost) {
    // "$1200/month" used to go unread, leaving such a page marked as all clear.
    PageDistillSnapshot page = SnapshotBuilder("Gym Membership")
                                   .block("Membership costs $1200/month, billed on the 1st.")
                                   .amounts({1200})
                                   .build();
    BMGenerativeUIPlan plan = SBI::widgetSeed(page);
    ASSERT_FALSE(plan.widgets.empty());
    EXPECT_EQ(plan.widgets.front().id, "annualized-meter");
    EXPECT_DOUBLE_EQ(plan.widgets.front().primaryMetricValue, 14400);
}

// A risk term beside amounts puts the overrun-diff widget first, and the layout headline is the
// title plus " · Interactive Toolkit". An amount without such a term gets the all-clear banner
// first.
TEST(WidgetSeed, RiskTermsMakeTheLargestAmountDisputed) {
    PageDistillSnapshot page =
        SnapshotBuilder("Service Quote")
            .block("A Liquidation Fee of $2,000 applies; the estimate was $500.")
            .amounts({2000, 500})
            .build();
    BMGenerativeUIPlan plan = SBI::widgetSeed(page);
    ASSERT_FALSE(plan.widgets.empty());
    EXPECT_EQ(plan.widgets.front().id, "overrun-diff");
    EXPECT_EQ(plan.layoutHeadline, "Service Quote \u00B7 Interactive Toolkit");

    PageDistillSnapshot calm = SnapshotBuilder("Notice")
                                   .block("Deposit of $2,500 is held in trust.")
                                   .amounts({2500})
                                   .build();
    EXPECT_EQ(SBI::widgetSeed(calm).widgets.front().kind, BMAdaptiveWidgetKind::allClearBanner);
}

// Only the whitespace cleanText decides the outcome. The block and the three injections are
// ignored, the fixed empty-page brief comes back with a zero count, and the model is never asked
// though it is allowed.
TEST_F(WithModel, BlankPageGivesTheEmptyPageBriefWithoutAskingTheModel) {
    PageDistillSnapshot blank =
        SnapshotBuilder("Blank").block("Hidden block").cleanText(" \n\t\n ").injections(3).build();
    VerifiedPageBrief brief = SBI::verifiedBrief(blank, true);
    EXPECT_EQ(brief.headline, "Open any webpage to analyze");
    EXPECT_EQ(brief.takeaways,
              std::vector<std::string>{"Navigate to any article, portal, pricing page, or contract "
                                       "to distill verified insights locally."});
    EXPECT_TRUE(brief.citations.empty());
    EXPECT_EQ(brief.neutralizedPromptInjections, 0);
    EXPECT_FALSE(brief.usedOnDeviceModel);
    EXPECT_EQ(brief.uiPlan.layoutHeadline, "Clean Terms Confirmation View");
    EXPECT_TRUE(model->requests().empty());
}

// The fourth takeaway is cut, leaving three. Each quote is replaced by the full text of the block
// holding it: the notice fragment becomes bm-b-2, and "Pets are welcome." matches bm-b-3 whole.
// The plan and the injection count come from the page, not the model.
TEST_F(WithModel, GroundedModelBriefIsKeptWithItsRequestAsSpecified) {
    model->answerWith(brief("Lease sets rent and deposit",
                            {"Rent is $1,200 a month.", "Deposit is $2,400.",
                             "A year of rent is $14,400.", "Notice is 30 days."},
                            {"notice 30 days before moving out", "Pets are welcome."})
                          .dump());
    PageDistillSnapshot page = leasePage();
    VerifiedPageBrief result = SBI::verifiedBrief(page, true);

    EXPECT_TRUE(result.usedOnDeviceModel);
    EXPECT_EQ(result.headline, "Lease sets rent and deposit");
    EXPECT_EQ(result.takeaways,
              (std::vector<std::string>{"Rent is $1,200 a month.", "Deposit is $2,400.",
                                        "A year of rent is $14,400."}));
    ASSERT_EQ(result.citations.size(), 2u);
    EXPECT_EQ(result.citations[0].blockID, "bm-b-2");
    EXPECT_EQ(result.citations[0].quote, "Tenant must give notice 30 days before moving out.");
    EXPECT_EQ(result.citations[1].blockID, "bm-b-3");
    EXPECT_EQ(result.uiPlan, SBI::widgetSeed(page));
    EXPECT_EQ(result.neutralizedPromptInjections, 1);

    // Exactly one request is sent, with fixed instructions, the two calculation tools in order and
    // the brief schema. Its prompt is the title with the host in parentheses, then the sanitized
    // clean text.
    ASSERT_EQ(model->requests().size(), 1u);
    const FakeLanguageModel::Request request = model->requests().front();
    EXPECT_EQ(request.instructions,
              "You are Brindlemar Secure Browser's private on-device analyst.\n"
              "Summarize ONLY verified facts and exact dollar/date figures present in the page "
              "content.\nNever invent prices, dates, or external assumptions. Copy verbatimQuotes "
              "word-for-word.");
    EXPECT_EQ(request.toolNames,
              (std::vector<std::string>{"calculateFinancialMath", "calculateDeadlineCutoff"}));
    EXPECT_EQ(request.schema, GuidedBrowserPageBrief::generationSchema());
    EXPECT_EQ(request.prompt, "## Page Title\nApartment Lease (leases.example.com)\n\n"
                              "## Sanitized Page Content\n" +
                                  page.cleanText);
}

// $1,250 is not on the page, so that takeaway is dropped while $2,400 stays. When every takeaway
// is dropped, the model result is discarded whole, the flag goes false and the brief equals the
// deterministic one.
TEST_F(WithModel, UnsupportedDollarTakeawaysAreDroppedAndAllDroppedMeansDeterministic) {
    model->answerWith(
        brief("Lease", {"Rent is $1,250.", "Deposit is $2,400."}, {"Monthly rent is $1,200"})
            .dump());
    VerifiedPageBrief partly = SBI::verifiedBrief(leasePage(), true);
    EXPECT_TRUE(partly.usedOnDeviceModel);
    EXPECT_EQ(partly.takeaways, std::vector<std::string>{"Deposit is $2,400."});

    model->answerWith(
        brief("Invented", {"Rent is $999.", "Fee is $12.34."}, {"Monthly rent is $1,200"}).dump());
    PageDistillSnapshot page = leasePage();
    VerifiedPageBrief none = SBI::verifiedBrief(page, true);
    EXPECT_FALSE(none.usedOnDeviceModel);
    EXPECT_EQ(none, SBI::deterministicBrief(page, SBI::widgetSeed(page)));
}

// Neither quote verifies ("Short." is under 12 characters), so the citations become
// fallbackCitations for the page. The model's takeaway and flag are kept.
TEST_F(WithModel, QuotesThatAreNotVerbatimAreReplacedByFallbackCitations) {
    model->answerWith(brief("Lease", {"Deposit is $2,400."},
                            {"Rent is twelve hundred dollars a month.", "Short."})
                          .dump());
    PageDistillSnapshot page = leasePage();
    VerifiedPageBrief result = SBI::verifiedBrief(page, true);
    EXPECT_TRUE(result.usedOnDeviceModel);
    EXPECT_EQ(result.citations, SBI::fallbackCitations(page, std::nullopt));
}

// A reply with no text fails after its one request. With the model disallowed, or installed but
// unavailable, no request is made, so the count stays at one.
TEST_F(WithModel, FailedOrUnavailableOrDisallowedModelGivesTheDeterministicBrief) {
    PageDistillSnapshot page = leasePage();
    const VerifiedPageBrief deterministic = SBI::deterministicBrief(page, SBI::widgetSeed(page));

    model->setReply({{}, {}, 0ms, std::nullopt});
    EXPECT_EQ(SBI::verifiedBrief(page, true), deterministic);
    EXPECT_EQ(model->requests().size(), 1u);

    model->answerWith(brief("Lease", {"Deposit is $2,400."}, {}).dump());
    EXPECT_EQ(SBI::verifiedBrief(page, false), deterministic);
    model->setAvailable(false);
    EXPECT_EQ(SBI::verifiedBrief(page, true), deterministic);
    EXPECT_EQ(model->requests().size(), 1u) << "neither call reached the model";
}

// The reply comes 5s late against a 200ms deadline. The call must return the deterministic brief
// without waiting, checked with a 1.5s margin.
TEST_F(WithModel, ModelSlowerThanTheDeadlineGivesTheDeterministicBriefOnTime) {
    model->setReply({{}, {}, 5s, brief("Late", {"Deposit is $2,400."}, {}).dump()});
    PageDistillSnapshot page = leasePage();
    auto start = std::chrono::steady_clock::now();
    VerifiedPageBrief result = SBI::verifiedBrief(page, true, 200ms);
    auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.usedOnDeviceModel);
    EXPECT_EQ(result, SBI::deterministicBrief(page, SBI::widgetSeed(page)));
    EXPECT_LT(elapsed, 1500ms);
}

// 400 blocks of over 50 characters each make more than 20,000 characters of text. The prompt must
// stay within 1500 × 4 = 6000 characters and end with the 13-character "... [trimmed]" marker.
TEST_F(WithModel, LongPagesAreCutToThePromptBudget) {
    model->answerWith(brief("Long", {"Deposit is $2,400."}, {}).dump());
    SnapshotBuilder builder("Long Page");
    for (int i = 0; i < 400; ++i) {
        builder.block("Paragraph " + std::to_string(i) +
                      " of a very long page about fees and terms.");
    }
    SBI::verifiedBrief(builder.build(), true);
    ASSERT_EQ(model->requests().size(), 1u);
    const std::string prompt = model->requests().front().prompt;
    EXPECT_LE(prompt.size(), 1500u * 4);
    EXPECT_EQ(prompt.substr(prompt.size() - 13), "... [trimmed]");
}
