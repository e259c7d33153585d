/*
 * Runs the brief command end to end. Without a reachable model it must print the deterministic
 * brief, and with a scripted model the model's brief. With a model slower than the deadline it
 * gives the deterministic one after about four seconds, and with bad arguments an error and no
 * output.
 */
#include "CliRun.h"
#include "ScopedEnvironment.h"
#include "ScriptedModelServer.h"
#include "runtime/Json.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

const std::string kLease = std::string(BM_TEST_DATA_DIR) + "/brief/lease.html";

// A model address where nothing answers: the brief takes its deterministic path at once.
std::string noModelUrl() {
    return "http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) + "/v1";
}

} // namespace

TEST(BriefCommand, WithoutAModelPrintsTheDeterministicBrief) {
    // A UTF-8 locale is set for this run, whose second takeaway holds a middle dot (U+00B7).
    ScopedEnvironment environment{{"LC_ALL", "en_US.UTF-8"},
                                  {"BRINDLEMAR_MODEL_URL", noModelUrl()}};
    CliRun run = CliRun::of({"brief", kLease});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Json brief = Json::parse(run.out, nullptr, false);
    ASSERT_FALSE(brief.is_discarded()) << run.out;
    EXPECT_EQ(brief["headline"], "Harbor View Lease");
    EXPECT_EQ(brief["takeaways"],
              Json::array({"Key amounts detected on page: $1,200, $2,400, $75.",
                           "Time windows & dates referenced: 30 days \u00B7 5 days.",
                           "1 structured table(s) (2 rows) ready for 1-click CSV or Markdown "
                           "export."}));
    ASSERT_FALSE(brief["citations"].empty());
    for (const Json& citation : brief["citations"]) {
        // A single-page brief's citations carry no tab id, unlike those of ask.
        EXPECT_FALSE(citation.contains("tabID"));
        EXPECT_TRUE(citation["isVerifiedVerbatim"].get<bool>());
        // Every citation must be marked verbatim and point at a distilled block id with the
        // "bm-b-" prefix.
        EXPECT_EQ(citation["blockID"].get<std::string>().rfind("bm-b-", 0), 0u);
    }
    EXPECT_EQ(brief["uiPlan"]["widgets"][0]["id"], "annualized-meter");
    EXPECT_EQ(brief["usedOnDeviceModel"], false);
}

TEST(BriefCommand, LocalModelWritesTheBriefForTheGivenAddress) {
    // The scripted server lists one model and answers the single chat request with a JSON brief.
    ScriptedModelServer server;
    server.route("GET", "/v1/models", {ScriptedModelServer::models({"local"})});
    server.route("POST", "/v1/chat/completions",
                 {ScriptedModelServer::chatAnswer(
                     Json{{"headline", "Lease with $1,200 monthly rent"},
                          {"takeaways", {"Rent is $1,200 a month.", "A year of rent is $14,400."}},
                          {"verbatimQuotes", {"security deposit of $2,400 is refundable"}}}
                         .dump())});
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", server.baseUrl()}};
    // With --url the request sent to the model names the page by that address's host rather than
    // the file path.
    CliRun run = CliRun::of({"brief", kLease, "--url", "https://portal.example.com/lease"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json brief = Json::parse(run.out, nullptr, false);
    EXPECT_EQ(brief["usedOnDeviceModel"], true);
    EXPECT_EQ(brief["takeaways"],
              Json::array({"Rent is $1,200 a month.", "A year of rent is $14,400."}));
    ASSERT_EQ(brief["citations"].size(), 1u);
    // The model quoted only a fragment; the citation is expected to hold the whole page sentence
    // that contains it.
    EXPECT_EQ(brief["citations"][0]["quote"],
              "The security deposit of $2,400 is refundable within 30 days of move-out.");

    std::vector<ScriptedModelServer::Request> sent = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].body.find("Harbor View Lease (portal.example.com)"), std::string::npos);
}

// The one test that waits for the real deadline: a model that answers after six seconds.
TEST(BriefCommand, ModelSlowerThanFourSecondsGivesTheDeterministicBriefAfterFour) {
    ScriptedModelServer server;
    server.route("GET", "/v1/models", {ScriptedModelServer::models({"slow"})});
    ScriptedModelServer::Reply late = ScriptedModelServer::chatAnswer(Json{
        {"headline", "Late"},
        {"takeaways", {"Rent is $1,200."}},
        {"verbatimQuotes", Json::array()}}.dump());
    // Six seconds lies past the four-second deadline in the test's name, so the model's reply must
    // be ignored.
    late.delay = 6s;
    server.route("POST", "/v1/chat/completions", {late});
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", server.baseUrl()}};

    auto start = std::chrono::steady_clock::now();
    CliRun run = CliRun::of({"brief", kLease});
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_EQ(run.exitCode, 0) << run.err;
    Json brief = Json::parse(run.out, nullptr, false);
    EXPECT_EQ(brief["usedOnDeviceModel"], false);
    EXPECT_EQ(brief["headline"], "Harbor View Lease");
    // The window allows 100 ms early and 1.5 s late around four seconds, so a brief that waited
    // for the six-second reply fails the upper bound.
    EXPECT_GE(elapsed, 3900ms);
    EXPECT_LT(elapsed, 5500ms);
}

// Each case must exit non-zero with nothing printed and the message in standard error; a trailing
// "--url" reaches the needs-a-value error, while "--model" is not a known flag at all.
TEST(BriefCommand, BadInputIsRefusedWithAMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {"no file", {"brief"}, "usage: brindlemar brief FILE [--url URL]"},
        {"two files", {"brief", kLease, kLease}, "usage: brindlemar brief FILE [--url URL]"},
        {"missing file", {"brief", "/nonexistent/page.html"}, "/nonexistent/page.html"},
        {"unknown flag", {"brief", kLease, "--model", "x"}, "unknown option: --model"},
        {"flag without value", {"brief", kLease, "--url"}, "option --url needs a value"},
    };
    ScopedEnvironment environment{{"BRINDLEMAR_MODEL_URL", noModelUrl()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}
