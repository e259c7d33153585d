/*
 * Runs the ask command end to end through CliRun over two roof-quote fixtures, with the model
 * address pointed either at a port where nothing listens or at a scripted server, and checks the
 * printed JSON answer or the error text.
 */
#include "CliRun.h"
#include "ScopedEnvironment.h"
#include "ScriptedModelServer.h"
#include "runtime/Json.h"

#include <gtest/gtest.h>
#include <set>

namespace {

const std::string kQuoteA = std::string(BM_TEST_DATA_DIR) + "/brief/quote-a.html";
const std::string kQuoteB = std::string(BM_TEST_DATA_DIR) + "/brief/quote-b.html";

// The refused port leaves the loopback client with no model, so the answer takes its deterministic
// path.
std::string noModelUrl() {
    return "http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) + "/v1";
}

} // namespace

TEST(AskCommand, AnswersAcrossTheFilesAsTabs) {
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", noModelUrl()}};
    CliRun run =
        CliRun::of({"ask", "  Which roof replacement total is higher? ", kQuoteA, kQuoteB});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json answer = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(answer.is_discarded()) << run.out;
    EXPECT_EQ(answer["question"], "Which roof replacement total is higher?");
    // The figures trace as 1350 − 1200 = 150 and 150 / 1200 = 12.5%.
    EXPECT_EQ(answer["mathCheck"], "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00");
    EXPECT_EQ(answer["answer"].get<std::string>().rfind(
                  "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00. [Roof Quote ", 0),
              0u);
    EXPECT_EQ(answer["usedOnDeviceModel"], false);

    // Each file is its own tab: citations name both tabs by their own ids.
    std::set<std::string> tabIDs;
    std::set<std::string> titles;
    for (const Json& citation : answer["citations"]) {
        tabIDs.insert(citation["tabID"].get<std::string>());
        titles.insert(citation["tabTitle"].get<std::string>());
    }
    EXPECT_EQ(titles, (std::set<std::string>{"Roof Quote A", "Roof Quote B"}));
    // Each file gets its own random id, so two files yield two distinct ids.
    EXPECT_EQ(tabIDs.size(), 2u);
}

// The model does answer, but with $1,500, a figure in neither quote: the printed answer must leave
// it out and report no model use, though one chat request was sent.
TEST(AskCommand, ModelAnswerWithAnInventedFigureIsNotShown) {
    ScriptedModelServer server;
    server.route("GET", "/v1/models", {ScriptedModelServer::models({"local"})});
    server.route("POST", "/v1/chat/completions",
                 {ScriptedModelServer::chatAnswer(
                     R"({"answer":"Quote B is $1,500.","supportingQuotes":[]})")});
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", server.baseUrl()}};
    CliRun run = CliRun::of({"ask", "Which total is higher?", kQuoteA, kQuoteB});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json answer = Json::parse(run.out, nullptr, false);
    EXPECT_EQ(answer["usedOnDeviceModel"], false);
    EXPECT_EQ(answer["answer"].get<std::string>().find("$1,500"), std::string::npos);
    EXPECT_EQ(server.requestsTo("/v1/chat/completions").size(), 1u);
}

TEST(AskCommand, BadInputIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"nothing", {"ask"}, "usage: brindlemar ask QUESTION FILE"},
        {"question only", {"ask", "What is due?"}, "usage: brindlemar ask QUESTION FILE"},
        {"one missing file among good ones",
         {"ask", "q", kQuoteA, "/nonexistent/b.html"},
         "/nonexistent/b.html"},
        {"unknown flag", {"ask", "q", kQuoteA, "--all"}, "unknown option: --all"},
    };
    // Each case must fail with nothing on standard output and its message in standard error;
    // matching only up to "FILE" lets the usage text's trailing ellipsis pass.
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", noModelUrl()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
