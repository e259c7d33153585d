// Page briefs and multi-tab answers against a scripted model server on 127.0.0.1, through the
// real loopback client: what the model writes is kept only when it survives the checks.
#include "ScriptedModelServer.h"
#include "SnapshotBuilder.h"
#include "core/SecureBrowserIntelligence.h"
#include "model/LoopbackModelClient.h"
#include "platform/ModelServices.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <unicode/locid.h>

using namespace std::chrono_literals;
namespace SBI = SecureBrowserIntelligence;

namespace {

// Builds the reply a model would write for a page brief, with the three keys the brief schema
// uses; dump() gives compact JSON text.
std::string briefJson(const std::string& headline, const std::vector<std::string>& takeaways,
                      const std::vector<std::string>& quotes) {
    return nlohmann::json{
        {"headline", headline}, {"takeaways", takeaways}, {"verbatimQuotes", quotes}}
        .dump();
}

// The tests expect the third and fourth blocks to come back with ids bm-b-2 and bm-b-3, so the
// order of these blocks matters. The first block takes the page title, which the deterministic
// brief uses as its headline.
PageDistillSnapshot invoicePage() {
    return SnapshotBuilder("Plumbing Invoice", "billing.example.com")
        .block("Plumbing Invoice", "h1")
        .block("The original estimate was $800 for the repair.")
        .block("The final invoice total is $1,150 due within 15 days.")
        .block("Thank you for your business.")
        .amounts({800, 1150})
        .deadlines({"15 days"})
        .build();
}

// Each test gets its own scripted server. SetUp points a loopback client at it and installs that
// client as the process-wide on-device model, and TearDown removes it again.
class IntelligenceOverLoopback : public ::testing::Test {
protected:
    void SetUp() override {
        // The model listing is answered first because the client checks it before chatting; the
        // slow-listing test below shows this check also counts against the deadline.
        server.route("GET", "/v1/models", {ScriptedModelServer::models({"test-model"})});
        LoopbackModelConfig config;
        config.baseUrls = {server.baseUrl()};
        ModelServices::setOnDeviceModel(std::make_shared<LoopbackModelClient>(config));
    }
    // Members are destroyed after TearDown, so clearing the shared model here stops a client aimed
    // at this server from outliving the server into later tests.
    void TearDown() override { ModelServices::setOnDeviceModel(nullptr); }

    // Scripts one chat reply, optionally held back by delay, so tests can push a reply past a
    // deadline.
    void modelWrites(std::string content, std::chrono::milliseconds delay = 0ms) {
        ScriptedModelServer::Reply reply = ScriptedModelServer::chatAnswer(std::move(content));
        reply.delay = delay;
        server.route("POST", "/v1/chat/completions", {reply});
    }

    ScriptedModelServer server;
};

} // namespace

TEST_F(IntelligenceOverLoopback, GroundedBriefComesFromTheModelWithCitationsTiedToBlocks) {
    modelWrites(briefJson(
        "Invoice exceeds estimate by $350",
        {"The estimate was $800.", "The final total is $1,150.", "That is $350 over the estimate."},
        {"The final invoice total is $1,150", "Thank you for your business."}));
    PageDistillSnapshot page = invoicePage();
    // Passing true lets the call use the on-device model. Later tests use the same calls with
    // false, or deterministicBrief, as the model-free result.
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true);

    EXPECT_TRUE(brief.usedOnDeviceModel);
    EXPECT_EQ(brief.headline, "Invoice exceeds estimate by $350");
    EXPECT_EQ(brief.takeaways.size(), 3u);
    ASSERT_EQ(brief.citations.size(), 2u);
    // The model quoted only the start of the third block, yet the citation holds that block's
    // whole text and id: quotes are tied back to the blocks they came from.
    EXPECT_EQ(brief.citations[0].blockID, "bm-b-2");
    EXPECT_EQ(brief.citations[0].quote, "The final invoice total is $1,150 due within 15 days.");
    EXPECT_EQ(brief.citations[1].blockID, "bm-b-3");
    for (const VerifiedDOMCitation& citation : brief.citations) {
        EXPECT_TRUE(citation.isVerifiedVerbatim);
    }

    // The request carried the page, the schema and the two calculator tools.
    std::vector<ScriptedModelServer::Request> sent = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1u);
    std::string body = sent[0].body;
    EXPECT_NE(body.find("calculateFinancialMath"), std::string::npos);
    EXPECT_NE(body.find("calculateDeadlineCutoff"), std::string::npos);
    // Only the two calculator tools are offered for a brief; a third tool name must not appear in
    // the request.
    EXPECT_EQ(body.find("lookupSourceQuote"), std::string::npos);
    EXPECT_NE(body.find("Crisp 4 to 8 word executive headline summarizing this page."),
              std::string::npos);
    EXPECT_NE(body.find("## Sanitized Page Content"), std::string::npos);
}

TEST_F(IntelligenceOverLoopback, ToolResultsReachTheModelBeforeItAnswers) {
    // The first reply is a tool call and the second the final answer; the server hands them out in
    // order, one per request. 350 over 800 is 43.75%, which the calculator prints as +43.8%.
    ScriptedModelServer::Reply call = ScriptedModelServer::toolCall(
        "call-1", "calculateFinancialMath",
        R"({"baselineUSD":800,"revisedUSD":1150,"monthlyRateUSD":0,"leaseMoneyFactor":0})");
    server.route(
        "POST", "/v1/chat/completions",
        {call, ScriptedModelServer::chatAnswer(briefJson(
                   "Invoice over estimate", {"The invoice is $350 over the $800 estimate."},
                   {"The original estimate was $800"}))});
    VerifiedPageBrief brief = SBI::verifiedBrief(invoicePage(), true);
    EXPECT_TRUE(brief.usedOnDeviceModel);
    std::vector<ScriptedModelServer::Request> sent = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 2u);
    // The second request must carry the calculator's exact text, which proves the tool ran locally
    // and its result was sent back before the model answered.
    EXPECT_NE(sent[1].body.find("Delta: +$350.00 (+43.8%) from $800.00 to $1150.00"),
              std::string::npos);
}

// Only the takeaway naming $75, a figure the page never states, is removed; the other two stay in
// order and the brief still counts as model-written.
TEST_F(IntelligenceOverLoopback, UnsupportedTakeawaysAreDroppedOneByOne) {
    modelWrites(briefJson(
        "Invoice",
        {"The estimate was $800.", "A discount of $75 applies.", "The final total is $1,150."},
        {"The original estimate was $800 for the repair."}));
    VerifiedPageBrief brief = SBI::verifiedBrief(invoicePage(), true);
    EXPECT_TRUE(brief.usedOnDeviceModel);
    EXPECT_EQ(brief.takeaways,
              (std::vector<std::string>{"The estimate was $800.", "The final total is $1,150."}));
}

// When no takeaway survives, the whole model reply is discarded and the result equals the
// deterministic brief, headline included.
TEST_F(IntelligenceOverLoopback, AllTakeawaysUnsupportedGivesTheDeterministicBrief) {
    modelWrites(briefJson("Invented headline", {"You owe $99.", "Refund of $12.50 pending."},
                          {"The original estimate was $800 for the repair."}));
    PageDistillSnapshot page = invoicePage();
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true);
    EXPECT_FALSE(brief.usedOnDeviceModel);
    EXPECT_EQ(brief.headline, "Plumbing Invoice");
    EXPECT_EQ(brief, SBI::deterministicBrief(page, SBI::widgetSeed(page)));
}

// A quote that is not verbatim on the page does not fail the brief. The citations are swapped for
// fallbackCitations, while the model's takeaways are kept.
TEST_F(IntelligenceOverLoopback, NonVerbatimQuotesAreReplacedByFallbackCitations) {
    modelWrites(briefJson("Invoice", {"The final total is $1,150."},
                          {"The plumber charged far more than agreed."}));
    PageDistillSnapshot page = invoicePage();
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true);
    EXPECT_TRUE(brief.usedOnDeviceModel);
    // The check below keeps this equality from passing with both lists empty.
    EXPECT_EQ(brief.citations, SBI::fallbackCitations(page, std::nullopt));
    ASSERT_FALSE(brief.citations.empty());
}

TEST_F(IntelligenceOverLoopback, AnswerWithAnUnsupportedDollarFigureIsReplacedByTheFallback) {
    std::vector<TabIntelligenceContext> tabs{
        {"AAAAAAAA-0000-4000-8000-000000000001", invoicePage()}};
    // Computed with the model off, this is the deterministic answer that later results are
    // compared against.
    const MultiTabAnswer fallback = SBI::answer("What is the final invoice total?", tabs, false);

    modelWrites(R"({"answer":"The final invoice total is $1,150.","supportingQuotes":[]})");
    MultiTabAnswer grounded = SBI::answer("What is the final invoice total?", tabs, true);
    EXPECT_TRUE(grounded.usedOnDeviceModel);
    EXPECT_EQ(grounded.answer, "The final invoice total is $1,150.");
    // An accepted answer with no supporting quotes takes its citations from the deterministic
    // answer.
    EXPECT_EQ(grounded.citations, fallback.citations);

    // $1,500 is not on the page, so the whole answer, not just a part, is replaced by the
    // fallback.
    modelWrites(R"({"answer":"The final invoice total is $1,500.","supportingQuotes":[]})");
    EXPECT_EQ(SBI::answer("What is the final invoice total?", tabs, true), fallback);
}

TEST_F(IntelligenceOverLoopback, ModelThatMissesTheDeadlineGivesDeterministicResultsOnTime) {
    // The reply is held for 3 s against a 300 ms deadline; the 1500 ms bound leaves room for slow
    // machines while staying well under the delay.
    modelWrites(briefJson("Late", {"The estimate was $800."}, {}), 3s);
    PageDistillSnapshot page = invoicePage();

    auto start = std::chrono::steady_clock::now();
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(brief, SBI::deterministicBrief(page, SBI::widgetSeed(page)));

    std::vector<TabIntelligenceContext> tabs{{"AAAAAAAA-0000-4000-8000-000000000001", page}};
    start = std::chrono::steady_clock::now();
    // The same deadline rule holds for multi-tab answers, whose fallback equals a call with the
    // model off.
    MultiTabAnswer answer = SBI::answer("final total", tabs, true, 300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
    EXPECT_EQ(answer, SBI::answer("final total", tabs, false));
}

// A server that accepts the connection but is slow to list its models: finding out whether the
// model is there counts against the deadline too, so the brief is still on time.
TEST(IntelligenceWithSlowModelList, AvailabilityCheckStaysWithinTheDeadline) {
    // This test has no fixture, so it sets up its own server and client and clears the shared
    // model itself.
    ScriptedModelServer server;
    ScriptedModelServer::Reply slowList = ScriptedModelServer::models({"m"});
    slowList.delay = 3s;
    server.route("GET", "/v1/models", {slowList});
    LoopbackModelConfig config;
    config.baseUrls = {server.baseUrl()};
    ModelServices::setOnDeviceModel(std::make_shared<LoopbackModelClient>(config));
    PageDistillSnapshot page = invoicePage();

    auto start = std::chrono::steady_clock::now();
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true, 300ms);
    // Elapsed time is taken before the model is cleared so that only the brief is timed; 900 ms is
    // tighter here because only the listing is slow.
    auto elapsed = std::chrono::steady_clock::now() - start;
    ModelServices::setOnDeviceModel(nullptr);
    EXPECT_LT(elapsed, 900ms);
    EXPECT_EQ(brief, SBI::deterministicBrief(page, SBI::widgetSeed(page)));
}

TEST(IntelligenceWithoutModelServer, BriefAndAnswerAreDeterministicAndImmediate) {
    LoopbackModelConfig config;
    // The client is aimed at the port given by refusedPort, so no model server answers. Both calls
    // must fall back without a deadline argument.
    config.baseUrls = {"http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) +
                       "/v1"};
    ModelServices::setOnDeviceModel(std::make_shared<LoopbackModelClient>(config));
    PageDistillSnapshot page = invoicePage();

    auto start = std::chrono::steady_clock::now();
    VerifiedPageBrief brief = SBI::verifiedBrief(page, true);
    std::vector<TabIntelligenceContext> tabs{{"AAAAAAAA-0000-4000-8000-000000000001", page}};
    MultiTabAnswer answer = SBI::answer("final total", tabs, true);
    // One second bounds both calls together, so an unreachable server must not cost a timeout.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    ModelServices::setOnDeviceModel(nullptr);

    EXPECT_EQ(brief, SBI::deterministicBrief(page, SBI::widgetSeed(page)));
    EXPECT_FALSE(answer.usedOnDeviceModel);
    EXPECT_EQ(answer, SBI::answer("final total", tabs, false));
}
