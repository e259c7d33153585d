/*
 * Drives BMNeuroSymbolicRunner against a fake language model, with an on-device model and an
 * optional private-cloud model. The run forwards instructions, prompt, tool list and schema, and
 * executes the model's tool calls through the request's tools. It decodes the output into the
 * schema type with from_json. Any failure yields no value without waiting out the deadline, while
 * a slow generation is stopped at the deadline. The tests also check that each run opens its own
 * session and that a matching exemplar bank appends style examples to the prompt.
 */
#include "fakes/FakeLanguageModel.h"
#include "runtime/BMNeuroSymbolicRunner.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// generationSchema() is the schema the runner hands the model; the first test compares what the
// fake received against it.
struct TestBrief {
    std::string headline;
    std::vector<std::string> takeaways;

    static GenerationSchema generationSchema() {
        return {"TestBrief",
                {{"headline", GenerationFieldType::string, "Crisp headline."},
                 {"takeaways", GenerationFieldType::stringList, "Three takeaways."}}};
    }
};

// A missing or mistyped field makes decoding fail, for example a numeric headline. The runner must
// turn that into no value, as the failure cases expect.
void from_json(const Json& j, TestBrief& brief) {
    brief.headline = j.at("headline").get<std::string>();
    brief.takeaways = j.at("takeaways").get<std::vector<std::string>>();
}

const char* const kAnswer = R"({"headline":"Rent rises $150","takeaways":["a","b","c"]})";

class EchoTool : public LanguageModelTool {
public:
    explicit EchoTool(std::string name) : m_name(std::move(name)) {}
    std::string name() const override { return m_name; }
    std::string description() const override { return "Echoes its arguments."; }
    GenerationSchema parameters() const override { return {"Arguments", {}}; }
    // The result names the tool that ran and its arguments, so toolResults show which tool handled
    // which call.
    std::string call(std::string_view argumentsJson) override {
        return m_name + " got " + std::string(argumentsJson);
    }

private:
    std::string m_name;
};

// Tool order matters: the first test expects the fake to see these two names in this order.
BMGuidedGenerationRequest request(std::chrono::milliseconds deadline = 2s) {
    BMGuidedGenerationRequest request;
    request.instructions = "Summarize ONLY verified facts.";
    request.prompt = "Page Title (example.com)\n\nRent is $1,350.";
    request.tools = {std::make_shared<EchoTool>("calculateFinancialMath"),
                     std::make_shared<EchoTool>("calculateDeadlineCutoff")};
    request.deadline = deadline;
    return request;
}

// Waits until the fake has seen every call return (the generation may outlive the run).
void waitUntilFinished(const FakeLanguageModel& model) {
    // Polls every 5 ms for up to 5 s. On timeout it returns silently, and the assertions that
    // follow then fail.
    const auto started = Clock::now();
    while (Clock::now() - started < 5s) {
        auto requests = model.requests();
        if (!requests.empty() && requests.back().finished) {
            return;
        }
        std::this_thread::sleep_for(5ms);
    }
}

TEST(BMNeuroSymbolicRunner, ReturnsTheGeneratedValueWithTheRequestPassedThrough) {
    auto model = std::make_shared<FakeLanguageModel>();
    FakeLanguageModel::Reply reply;
    // The fake makes one tool call before answering. toolResults records what the runner's tool
    // returned for it.
    reply.toolCalls = {{"calculateFinancialMath", R"({"baselineUSD":1200})"}};
    reply.result = kAnswer;
    model->setReply(reply);

    auto result = BMNeuroSymbolicRunner::run<TestBrief>(request(), {model, nullptr});

    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->output.headline, "Rent rises $150");
    EXPECT_EQ(result->output.takeaways, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(result->usedPrivateCloud);
    auto requests = model->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].instructions, "Summarize ONLY verified facts.");
    EXPECT_EQ(requests[0].prompt, "Page Title (example.com)\n\nRent is $1,350.");
    EXPECT_EQ(requests[0].toolNames,
              (std::vector<std::string>{"calculateFinancialMath", "calculateDeadlineCutoff"}));
    EXPECT_EQ(requests[0].schema, TestBrief::generationSchema());
    EXPECT_FALSE(requests[0].streamed);
    EXPECT_EQ(requests[0].toolResults,
              std::vector<std::string>{R"(calculateFinancialMath got {"baselineUSD":1200})"});
}

// Every case runs with a 3 s deadline but must finish within 1 s, so failures return at once.
TEST(BMNeuroSymbolicRunner, FailuresYieldNothingWithoutWaitingForTheDeadline) {
    struct Case {
        const char* name;
        bool installed;
        bool available;
        std::optional<std::string> result;
    };
    const Case cases[] = {
        {"no model installed", false, true, kAnswer},
        {"model unavailable", true, false, kAnswer},
        {"model fails at once", true, true, std::nullopt},
        {"output that is not the schema type", true, true, R"({"headline":5,"takeaways":[]})"},
        {"output that is not JSON", true, true, "Rent rises."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = std::make_shared<FakeLanguageModel>(c.available);
        FakeLanguageModel::Reply reply;
        reply.result = c.result;
        model->setReply(reply);
        const auto started = Clock::now();
        auto result = BMNeuroSymbolicRunner::run<TestBrief>(
            request(3s), {c.installed ? model : nullptr, nullptr});
        EXPECT_FALSE(result.has_value());
        EXPECT_LT(Clock::now() - started, 1s);
        // An unavailable model is never given a session, so availability is checked before one is
        // opened.
        if (!c.available) {
            EXPECT_EQ(model->sessionCount(), 0);
        }
    }
}

// The fake would answer after 5 s, but the run must give up near the 300 ms deadline; 290 ms
// allows for timer slack. The generation keeps running afterwards, so the test waits for it and
// then checks the runner asked it to stop.
TEST(BMNeuroSymbolicRunner, ALateAnswerLosesToTheDeadlineAndIsStopped) {
    auto model = std::make_shared<FakeLanguageModel>();
    FakeLanguageModel::Reply reply;
    reply.delay = 5s;
    reply.result = kAnswer;
    model->setReply(reply);

    const auto started = Clock::now();
    auto result = BMNeuroSymbolicRunner::run<TestBrief>(request(300ms), {model, nullptr});
    const auto elapsed = Clock::now() - started;

    EXPECT_FALSE(result.has_value());
    EXPECT_GE(elapsed, 290ms);
    EXPECT_LT(elapsed, 1500ms);
    waitUntilFinished(*model);
    ASSERT_EQ(model->requests().size(), 1u);
    EXPECT_TRUE(model->requests()[0].stopped);
}

TEST(BMNeuroSymbolicRunner, PrivateCloudOnlyWhenAllowedAndNeverAsAFallback) {
    struct Case {
        const char* name;
        bool allow;
        bool cloudAvailable;
        std::optional<std::string> cloudResult;
        bool expectResult;
        bool expectCloud;
        int cloudChecks;    // availability checks of the private cloud model
        int deviceSessions; // sessions opened on the on-device model
    };
    // When not allowed, the cloud model is never even checked. When it is allowed and available it
    // replaces the device model. When it is unavailable the device model answers. When it is
    // available but fails, no result comes back and the device model is never tried.
    const Case cases[] = {
        {"not allowed, though available", false, true, kAnswer, true, false, 0, 1},
        {"allowed and available", true, true, kAnswer, true, true, 1, 0},
        {"allowed but unavailable", true, false, kAnswer, true, false, 1, 1},
        {"allowed, available, fails", true, true, std::nullopt, false, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto device = std::make_shared<FakeLanguageModel>();
        device->answerWith(kAnswer);
        auto cloud = std::make_shared<FakeLanguageModel>(c.cloudAvailable);
        FakeLanguageModel::Reply reply;
        reply.result = c.cloudResult;
        cloud->setReply(reply);
        BMGuidedGenerationRequest allowed = request();
        allowed.allowPrivateCloud = c.allow;

        auto result = BMNeuroSymbolicRunner::run<TestBrief>(allowed, {device, cloud});

        ASSERT_EQ(result.has_value(), c.expectResult);
        if (result) {
            EXPECT_EQ(result->usedPrivateCloud, c.expectCloud);
        }
        EXPECT_EQ(cloud->availabilityChecks(), c.cloudChecks);
        EXPECT_EQ(device->sessionCount(), c.deviceSessions);
    }
}

// The same model serves both runs, and each run must open its own session, so the count reaches 2.
TEST(BMNeuroSymbolicRunner, EachRunOpensAFreshSession) {
    auto model = std::make_shared<FakeLanguageModel>();
    model->answerWith(kAnswer);
    ASSERT_TRUE(
        BMNeuroSymbolicRunner::runJson(TestBrief::generationSchema(), request(), {model, nullptr}));
    ASSERT_TRUE(
        BMNeuroSymbolicRunner::runJson(TestBrief::generationSchema(), request(), {model, nullptr}));
    EXPECT_EQ(model->sessionCount(), 2);
}

TEST(BMNeuroSymbolicRunner, ExemplarsAreAppendedOnlyWhenTheyMatch) {
    BMVerifiedExemplar deposit{"ex-1",
                               "brindlemar",
                               "landlord",
                               "Landlord withheld the security deposit for repainting scuffs",
                               "Normal wear and tear cannot be deducted from a deposit.",
                               {"deposit", "repaint"},
                               90};
    BMVerifiedExemplar gym{
        "ex-2", "brindlemar", "gym", "Gym membership auto renew", "Cancel in writing.", {"renewal"},
        90};
    // One model is shared across cases, so requests().back() is always the current case's request.
    auto model = std::make_shared<FakeLanguageModel>();
    model->answerWith(kAnswer);

    struct Case {
        const char* name;
        std::optional<BMExemplarBank> bank;
        std::string prompt;
        bool appended;
    };
    const Case cases[] = {
        {"no bank", std::nullopt, "Deposit withheld for repainting", false},
        {"empty bank", BMExemplarBank{}, "Deposit withheld for repainting", false},
        {"nothing matches", BMExemplarBank{{deposit, gym}}, "Museum opening hours announcement", false},
        {"a match", BMExemplarBank{{deposit, gym}}, "Deposit withheld for repainting", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BMGuidedGenerationRequest withBank = request();
        withBank.prompt = c.prompt;
        withBank.exemplarBank = c.bank;
        ASSERT_TRUE(BMNeuroSymbolicRunner::run<TestBrief>(withBank, {model, nullptr}));
        const std::string sent = model->requests().back().prompt;
        if (!c.appended) {
            EXPECT_EQ(sent, c.prompt);
            continue;
        }
        // rfind at position 0 is a starts-with check: the original prompt comes first, then the
        // examples header and the first matching exemplar. Instructions are left untouched.
        EXPECT_EQ(sent.rfind(c.prompt + "\n\nReference Style Examples (for tone/structure "
                                        "only—never copy their facts):\nVerified Example 1 "
                                        "[landlord]: Input: Landlord withheld",
                             0),
                  0u)
            << sent;
        EXPECT_EQ(model->requests().back().instructions, "Summarize ONLY verified facts.");
    }
}

} // namespace
