// The guided generation runner and the widget composer driving the real loopback client
// against a scripted model server on 127.0.0.1.
#include "ScriptedModelServer.h"
#include "model/LoopbackModelClient.h"
#include "runtime/BMGenerativeUIComposer.h"
#include "runtime/BMNeuroSymbolicRunner.h"

#include <chrono>
#include <gtest/gtest.h>
#include <mutex>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Result type for the runner; its schema lists the two fields that the scripted answers carry.
struct PageBrief {
    std::string headline;
    std::vector<std::string> takeaways;

    static GenerationSchema generationSchema() {
        return {"PageBrief",
                {{"headline", GenerationFieldType::string, "Crisp headline."},
                 {"takeaways", GenerationFieldType::stringList, "Three takeaways."}}};
    }
};

// The JSON library's from_json hook; at() throws when a field is missing, so an object without
// both fields cannot become a PageBrief.
void from_json(const Json& j, PageBrief& brief) {
    brief.headline = j.at("headline").get<std::string>();
    brief.takeaways = j.at("takeaways").get<std::vector<std::string>>();
}

// Its name matches the tool the scripted server asks for, and call ignores the arguments and
// returns fixed text, which the first test expects back as the fourth message of the second
// request.
class DeltaTool : public LanguageModelTool {
public:
    std::string name() const override { return "calculateFinancialMath"; }
    std::string description() const override { return "Computes exact dollar deltas."; }
    GenerationSchema parameters() const override {
        return {"Arguments",
                {{"baselineUSD", GenerationFieldType::number, "Baseline."},
                 {"revisedUSD", GenerationFieldType::number, "Revised."}}};
    }
    std::string call(std::string_view) override {
        return "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00";
    }
};

class LoopbackGuidedGenerationTest : public ::testing::Test {
protected:
    // The server lists one model, and the client is pointed only at this server.
    LoopbackGuidedGenerationTest() {
        server.route("GET", "/v1/models", {ScriptedModelServer::models({"local"})});
        LoopbackModelConfig config;
        config.baseUrls = {server.baseUrl()};
        client = std::make_shared<LoopbackModelClient>(config);
    }

    // Each test gets a fresh request with the calculator tool attached.
    BMGuidedGenerationRequest briefRequest() {
        BMGuidedGenerationRequest request;
        request.instructions = "Summarize ONLY verified facts.";
        request.prompt = "Rent rises from $1,200 to $1,350.";
        request.tools = {std::make_shared<DeltaTool>()};
        return request; // the browser's 4-second deadline
    }

    ScriptedModelServer server;
    std::shared_ptr<LoopbackModelClient> client;
};

// The two scripted replies answer the two chat requests in turn: first a tool call, then the final
// object.
TEST_F(LoopbackGuidedGenerationTest, BriefWithAToolCall) {
    server.route("POST", "/v1/chat/completions",
                 {ScriptedModelServer::toolCall("call_9", "calculateFinancialMath",
                                                R"({"baselineUSD":1200,"revisedUSD":1350})"),
                  ScriptedModelServer::chatAnswer(
                      R"({"headline":"Rent rises $150","takeaways":["+12.5% increase"]})")});

    auto brief = BMNeuroSymbolicRunner::run<PageBrief>(briefRequest(), {client, nullptr});

    ASSERT_TRUE(brief.has_value());
    EXPECT_EQ(brief->output.headline, "Rent rises $150");
    EXPECT_FALSE(brief->usedPrivateCloud);
    // The second request carries the system message, the user message, the assistant's tool call
    // and then, at index 3, the tool result.
    auto requests = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].json()["messages"][3]["content"],
              "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00");
}

TEST_F(LoopbackGuidedGenerationTest, AnswerAfterTheFourSecondDeadlineYieldsNothing) {
    ScriptedModelServer::Reply late =
        ScriptedModelServer::chatAnswer(R"({"headline":"Late","takeaways":[]})");
    // The answer arrives a second after the runner's deadline.
    late.delay = 5s;
    server.route("POST", "/v1/chat/completions", {late});

    const auto started = Clock::now();
    auto brief = BMNeuroSymbolicRunner::run<PageBrief>(briefRequest(), {client, nullptr});
    const auto elapsed = Clock::now() - started;

    EXPECT_FALSE(brief.has_value());
    // An elapsed time between 4s and 4.8s shows the runner gave up at its deadline instead of
    // waiting out the full 5s delay.
    EXPECT_GE(elapsed, 4s);
    EXPECT_LT(elapsed, 4800ms);
}

TEST_F(LoopbackGuidedGenerationTest, NoServerYieldsNothingAtOnce) {
    LoopbackModelConfig nowhere;
    // Nothing listens on refusedPort, so the connection is refused and the run must end far sooner
    // than the deadline.
    nowhere.baseUrls = {"http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) +
                        "/v1"};
    auto absent = std::make_shared<LoopbackModelClient>(nowhere);

    const auto started = Clock::now();
    EXPECT_FALSE(BMNeuroSymbolicRunner::run<PageBrief>(briefRequest(), {absent, nullptr}));
    EXPECT_LT(Clock::now() - started, 500ms);
}

TEST_F(LoopbackGuidedGenerationTest, ComposerStreamsModelCopy) {
    // Four chunks sent 20ms apart and split inside string values, so the composer sees unfinished
    // JSON.
    server.route(
        "POST", "/v1/chat/completions",
        {ScriptedModelServer::streamedAnswer(
            {R"({"layoutHeadline":"Repair Bill )", R"(Overrun Check","primaryWidgetTitle":)",
             R"("Final Bill Up $250","primaryWidgetSubtitle":"The $1,250 bill tops the )",
             R"($1,000 estimate.","actionHint":"Ask for signed change orders."})"},
            20ms)});
    BMGenerativeUIComposer::WidgetSeedInput seed;
    seed.domainLabel = "Auto Repair";
    seed.baselineUSD = 1000;
    seed.disputedUSD = 1250;
    seed.sourceFacts = "Estimate $1,000. Final bill $1,250.";
    // The update callback is guarded by a mutex, and the final check takes the same lock before
    // reading headlines.
    std::mutex lock;
    std::vector<std::string> headlines;
    BMGenerativeUIComposer::ComposeOptions options;
    options.model = client;

    BMGenerativeUIPlan plan = BMGenerativeUIComposer::composePlan(
        seed,
        [&](const std::string& headline, const std::vector<BMAdaptiveWidgetCard>&, bool) {
            std::scoped_lock guard(lock);
            headlines.push_back(headline);
        },
        options);

    EXPECT_TRUE(plan.usedLiveStreamingAI);
    // The plan holds the streamed values joined across chunks, not the fallback text.
    EXPECT_EQ(plan.layoutHeadline, "Repair Bill Overrun Check");
    EXPECT_EQ(plan.widgets.at(0).subtitle, "The $1,250 bill tops the $1,000 estimate.");
    std::scoped_lock guard(lock);
    // Expected order: first the fallback headline built from the domain label, then "Repair Bill "
    // from the first chunk's unfinished string, then the finished headline on every later update.
    EXPECT_EQ(headlines,
              (std::vector<std::string>{"Auto Repair · Interactive Toolkit", "Repair Bill ",
                                        "Repair Bill Overrun Check", "Repair Bill Overrun Check",
                                        "Repair Bill Overrun Check", "Repair Bill Overrun Check"}));
}

} // namespace
