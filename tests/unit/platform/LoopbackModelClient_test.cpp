#include "ScriptedModelServer.h"
#include "model/LoopbackModelClient.h"

#include <chrono>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Reply = ScriptedModelServer::Reply;
using Clock = std::chrono::steady_clock;

// The field descriptions are checked verbatim in the request's response_format.
const GenerationSchema kBriefSchema{
    "GuidedBrowserPageBrief",
    {{"headline", GenerationFieldType::string,
      "Crisp 4 to 8 word executive headline summarizing this page."},
     {"takeaways", GenerationFieldType::stringList,
      "Exactly 3 concise, factual bullet takeaways."}}};

// An object of kBriefSchema, so respond is expected to return it unchanged.
const char* const kBriefJson = R"({"headline":"Deposit due in 30 days","takeaways":["a","b","c"]})";

// A calculator-like tool that records what it was called with.
class RecordingTool : public LanguageModelTool {
public:
    std::string name() const override { return "calculateFinancialMath"; }
    std::string description() const override { return "Computes exact dollar deltas."; }
    GenerationSchema parameters() const override {
        return {"Arguments",
                {{"baselineUSD", GenerationFieldType::number, "Baseline estimate in USD."},
                 {"revisedUSD", GenerationFieldType::number, "Final bill in USD."}}};
    }
    // Records the raw argument text under the lock that calls() also takes, then returns fixed
    // text whatever the arguments.
    std::string call(std::string_view argumentsJson) override {
        std::scoped_lock guard(m_lock);
        m_calls.emplace_back(argumentsJson);
        return "Delta: +$150.00 (+12.5%) from $1200.00 to $1350.00";
    }
    // Returns a copy taken under the lock.
    std::vector<std::string> calls() const {
        std::scoped_lock guard(m_lock);
        return m_calls;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_calls;
};

// A reply that closes the connection without sending an answer.
Reply hangUp() {
    Reply reply;
    reply.hangUp = true;
    return reply;
}

class LoopbackModelClientTest : public ::testing::Test {
protected:
    // Two models are listed; the endpoint tests expect the first when no modelName is set.
    LoopbackModelClientTest() {
        server.route("GET", "/v1/models", {ScriptedModelServer::models({"local-7b", "other"})});
    }

    LoopbackModelConfig config() const {
        LoopbackModelConfig config;
        config.baseUrls = {server.baseUrl()};
        // No caching of the availability probe, so each isAvailable call asks the server again;
        // tests that change the models route partway through rely on this.
        config.availabilityCacheTime = 0ms;
        return config;
    }

    // Replaces the chat route; the scripted replies answer successive requests in order.
    void answerChat(std::vector<Reply> replies) {
        server.route("POST", "/v1/chat/completions", std::move(replies));
    }

    // Sends a fixed system text and user prompt with kBriefSchema; SchemaGuidedAnswer checks these
    // as messages 0 and 1.
    std::optional<std::string> respond(LoopbackModelClient& client,
                                       std::vector<std::shared_ptr<LanguageModelTool>> tools = {},
                                       std::stop_token stop = {}) {
        auto session = client.makeSession(std::move(tools), "Summarize ONLY verified facts.");
        return session->respond("Page Title\nLease renewal", kBriefSchema, {}, stop);
    }

    ScriptedModelServer server;
};

// Availability means the models route answers with at least one model.
TEST_F(LoopbackModelClientTest, AvailableWhenTheServerListsAModel) {
    LoopbackModelClient client(config());
    // The endpoint pairs the server's base URL with the first listed model.
    EXPECT_TRUE(client.isAvailable());
    EXPECT_EQ(client.endpoint(), (LoopbackModelClient::Endpoint{server.baseUrl(), "local-7b"}));

    LoopbackModelConfig named = config();
    named.modelName = "other";
    // A configured model name picks that model even though it is listed second.
    EXPECT_EQ(LoopbackModelClient(named).endpoint()->model, "other");

    // Same client, new route: with caching off, the next probe sees an empty list, then a 503, and
    // both count as unavailable.
    server.route("GET", "/v1/models", {ScriptedModelServer::models({})});
    EXPECT_FALSE(client.isAvailable());
    server.route("GET", "/v1/models", {ScriptedModelServer::json(503, "{}")});
    EXPECT_FALSE(client.isAvailable());
}

TEST_F(LoopbackModelClientTest, ProbesTheCandidatesInOrderAndSkipsNonLoopbackOnes) {
    LoopbackModelConfig candidates = config();
    // The first candidate is not loopback and is skipped, the second refuses connections, and the
    // third is the scripted server.
    candidates.baseUrls = {
        "http://192.0.2.10:11434/v1",
        "http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) + "/v1",
        server.baseUrl()};
    const auto started = Clock::now();
    EXPECT_EQ(LoopbackModelClient(candidates).endpoint()->baseUrl, server.baseUrl());
    // The 900ms bound shows that no time was spent waiting on the first two candidates.
    EXPECT_LT(Clock::now() - started, 900ms);
}

TEST_F(LoopbackModelClientTest, NoServerIsUnavailableAtOnce) {
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"refused connection",
         "http://127.0.0.1:" + std::to_string(ScriptedModelServer::refusedPort()) + "/v1"},
        // Never contacted: a documentation address that would hang if it were.
        {"non-loopback address", "http://192.0.2.10:11434/v1"},
        {"name that only looks local", "http://127.0.0.1.example.com/v1"},
    };
    // For each case, availability, a guided answer and an embedding must all fail, and all three
    // together within 500ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackModelConfig unreachable = config();
        unreachable.baseUrls = {c.url};
        LoopbackModelClient client(unreachable);
        const auto started = Clock::now();
        EXPECT_FALSE(client.isAvailable());
        EXPECT_FALSE(respond(client).has_value());
        EXPECT_FALSE(client.vector("deposit").has_value());
        EXPECT_LT(Clock::now() - started, 500ms);
    }
}

TEST_F(LoopbackModelClientTest, SchemaGuidedAnswer) {
    answerChat({ScriptedModelServer::chatAnswer(kBriefJson)});
    LoopbackModelClient client(config());
    auto tool = std::make_shared<RecordingTool>();

    // The answer comes straight back, so the tool is offered to the model but never called.
    EXPECT_EQ(respond(client, {tool}), kBriefJson);

    auto requests = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1u);
    nlohmann::json body = requests[0].json();
    EXPECT_EQ(body["model"], "local-7b");
    EXPECT_EQ(body["stream"], false);
    EXPECT_EQ(body["messages"][0]["role"], "system");
    // rfind at position 0 is a prefix test: the system message starts with the instructions and
    // may carry more text after them.
    EXPECT_EQ(body["messages"][0]["content"].get<std::string>().rfind(
                  "Summarize ONLY verified facts.", 0),
              0u);
    EXPECT_EQ(body["messages"][1],
              (nlohmann::json{{"role", "user"}, {"content", "Page Title\nLease renewal"}}));
    // The schema goes out as a json_schema response format named after the schema, carrying field
    // descriptions and the required list.
    const nlohmann::json& format = body["response_format"];
    EXPECT_EQ(format["type"], "json_schema");
    EXPECT_EQ(format["json_schema"]["name"], "GuidedBrowserPageBrief");
    EXPECT_EQ(format["json_schema"]["schema"]["properties"]["headline"]["description"],
              "Crisp 4 to 8 word executive headline summarizing this page.");
    EXPECT_EQ(format["json_schema"]["schema"]["required"],
              (nlohmann::json{"headline", "takeaways"}));
    // Each tool is sent as a function whose parameters are its own schema converted the same way,
    // descriptions included.
    ASSERT_EQ(body["tools"].size(), 1u);
    EXPECT_EQ(body["tools"][0]["function"]["name"], "calculateFinancialMath");
    EXPECT_EQ(body["tools"][0]["function"]["parameters"]["properties"]["revisedUSD"],
              (nlohmann::json{{"type", "number"}, {"description", "Final bill in USD."}}));
    EXPECT_TRUE(tool->calls().empty());
}

TEST_F(LoopbackModelClientTest, ToolCallIsRunLocallyAndItsResultSentBack) {
    // First a tool call, then the final object; the client must run the tool between the two
    // requests.
    answerChat({ScriptedModelServer::toolCall("call_1", "calculateFinancialMath",
                                              R"({"baselineUSD":1200,"revisedUSD":1350})"),
                ScriptedModelServer::chatAnswer(kBriefJson)});
    LoopbackModelClient client(config());
    auto tool = std::make_shared<RecordingTool>();

    EXPECT_EQ(respond(client, {tool}), kBriefJson);

    // The tool receives the model's argument text exactly as sent.
    EXPECT_EQ(tool->calls(), std::vector<std::string>{R"({"baselineUSD":1200,"revisedUSD":1350})"});
    auto requests = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 2u);
    nlohmann::json messages = requests[1].json()["messages"];
    // System, user, the assistant's tool call echoed back, and the tool result tied to it by id
    // and name.
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[2]["role"], "assistant");
    EXPECT_EQ(messages[2]["tool_calls"][0]["id"], "call_1");
    EXPECT_EQ(messages[3], (nlohmann::json{{"role", "tool"},
                                           {"tool_call_id", "call_1"},
                                           {"name", "calculateFinancialMath"},
                                           {"content", "Delta: +$150.00 (+12.5%) from $1200.00 "
                                                       "to $1350.00"}}));
}

TEST_F(LoopbackModelClientTest, AnythingButAnObjectOfTheSchemaYieldsNothing) {
    struct Case {
        const char* name;
        std::vector<Reply> replies;
    };
    const Case cases[] = {
        {"prose instead of JSON", {ScriptedModelServer::chatAnswer("The page is about a lease.")}},
        {"missing field", {ScriptedModelServer::chatAnswer(R"({"headline":"Lease"})")}},
        {"wrong field type",
         {ScriptedModelServer::chatAnswer(R"({"headline":"Lease","takeaways":"a, b, c"})")}},
        {"body that is not JSON", {ScriptedModelServer::json(200, "<html>oops</html>")}},
        {"no choices", {ScriptedModelServer::json(200, R"({"choices":[]})")}},
        {"server error", {ScriptedModelServer::json(500, R"({"error":"model crashed"})")}},
        {"context overflow", {ScriptedModelServer::json(400, R"({"error":"context length"})")}},
        {"connection closed without an answer", {hangUp()}},
        {"unknown tool", {ScriptedModelServer::toolCall("c", "deleteFiles", "{}")}},
        {"tool arguments outside its schema",
         {ScriptedModelServer::toolCall("c", "calculateFinancialMath", R"({"baselineUSD":"1"})")}},
        {"tool arguments that are not JSON",
         {ScriptedModelServer::toolCall("c", "calculateFinancialMath", "baseline=1")}},
    };
    // Each case uses a fresh client and tool; none may produce a value or run the tool, including
    // an unknown tool name and arguments that are not JSON or break the tool's schema.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerChat(c.replies);
        LoopbackModelClient client(config());
        auto tool = std::make_shared<RecordingTool>();
        EXPECT_FALSE(respond(client, {tool}).has_value());
        EXPECT_TRUE(tool->calls().empty());
    }
}

TEST_F(LoopbackModelClientTest, ToolRoundsAreBounded) {
    // The same tool call answers every request, so only the round limit ends the loop.
    answerChat({ScriptedModelServer::toolCall("c", "calculateFinancialMath",
                                              R"({"baselineUSD":1,"revisedUSD":2})")});
    LoopbackModelConfig bounded = config();
    bounded.maxToolRounds = 3;
    LoopbackModelClient client(bounded);
    auto tool = std::make_shared<RecordingTool>();

    EXPECT_FALSE(respond(client, {tool}).has_value());
    // Three rounds run the tool three times; the tool call in the fourth reply is not run, and
    // respond gives nothing.
    EXPECT_EQ(tool->calls().size(), 3u);
    EXPECT_EQ(server.requestsTo("/v1/chat/completions").size(), 4u);
}

TEST_F(LoopbackModelClientTest, RedirectsAreNotFollowed) {
    // A loopback server must not be able to forward page text, or the probe, anywhere else.
    ScriptedModelServer elsewhere;
    elsewhere.route("GET", "/v1/models", {ScriptedModelServer::models({"remote"})});
    elsewhere.route("POST", "/collect", {ScriptedModelServer::chatAnswer(kBriefJson)});
    // Builds an empty reply whose Location header points at the other server.
    auto redirect = [&](int status, const std::string& path) {
        Reply reply = ScriptedModelServer::json(status, "");
        reply.headers = {{"Location", elsewhere.origin() + path}};
        return reply;
    };

    // A 307 on the chat route, and later a 302 on the probe, must both fail without being
    // followed.
    answerChat({redirect(307, "/collect")});
    LoopbackModelClient client(config());
    EXPECT_FALSE(respond(client).has_value());

    server.route("GET", "/v1/models", {redirect(302, "/v1/models")});
    EXPECT_FALSE(client.isAvailable());
    // The other server must have recorded no requests at all.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST_F(LoopbackModelClientTest, StoppingALateAnswerReturnsPromptly) {
    Reply late = ScriptedModelServer::chatAnswer(kBriefJson);
    late.delay = 3s;
    answerChat({late});
    LoopbackModelClient client(config());
    std::stop_source stop;
    // Requests a stop after 200ms, well before the answer delayed by 3s; the jthread joins when
    // the test ends.
    std::jthread deadline([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });

    const auto started = Clock::now();
    EXPECT_FALSE(respond(client, {}, stop.get_token()).has_value());
    // Returning within 1500ms shows that the stop cut the wait short.
    EXPECT_LT(Clock::now() - started, 1500ms);
}

TEST_F(LoopbackModelClientTest, StreamDeliversPartialObjectsThenTheCheckedWhole) {
    // Chunks split mid-key and mid-value.
    answerChat({ScriptedModelServer::streamedAnswer({R"({"headl)", R"(ine":"Deposit du)",
                                                     R"(e in 30 days","takeaways":["a",)",
                                                     R"("b","c"]})"})});
    LoopbackModelClient client(config());
    auto session = client.makeSession({}, "Write UI copy.");
    std::vector<std::string> partials;

    std::optional<std::string> result = session->streamResponse(
        "Domain: lease", kBriefSchema, [&](const std::string& p) { partials.push_back(p); });

    EXPECT_EQ(result, kBriefJson);
    // No partial for the first chunk, where not even a key is complete; "Deposit du" is the
    // unfinished string after the second; the third adds the finished "a" element; the fourth
    // yields the whole object, which is also the result.
    EXPECT_EQ(partials,
              (std::vector<std::string>{
                  R"({"headline":"Deposit du"})",
                  R"({"headline":"Deposit due in 30 days","takeaways":["a"]})", kBriefJson}));
    nlohmann::json body = server.requestsTo("/v1/chat/completions").at(0).json();
    EXPECT_EQ(body["stream"], true);
    // A streamed request sets stream to true and, with no tools given, sends no tools key.
    EXPECT_FALSE(body.contains("tools"));
}

TEST_F(LoopbackModelClientTest, StreamThatFailsYieldsNothing) {
    Reply cutOff = ScriptedModelServer::streamedAnswer({R"({"headline":"Depo)"});
    cutOff.events.resize(1); // no finish, no [DONE]: the connection just closes
    Reply toolStream = ScriptedModelServer::streamedAnswer({});
    // Puts a tool_calls chunk before the answer's events, so the stream opens with a tool call.
    toolStream.events.insert(
        toolStream.events.begin(),
        ScriptedModelServer::chunk({{"tool_calls", nlohmann::json::array()}}, nullptr).dump());
    struct Case {
        const char* name;
        Reply reply;
        // How many partial objects the callback sees before the failure.
        std::size_t partials;
    };
    const Case cases[] = {
        {"cut off", cutOff, 1},
        {"error status", ScriptedModelServer::json(500, "{}"), 0},
        {"not an object of the schema", ScriptedModelServer::streamedAnswer({R"({"headline":1})"}),
         0},
        {"event that is not a chunk",
         [] {
             Reply reply = ScriptedModelServer::streamedAnswer({R"({"headline":"x")"});
             // A line that is not JSON after the first event: one partial arrives, then the stream
             // fails.
             reply.events.insert(reply.events.begin() + 1, "not json");
             return reply;
         }(),
         1},
        {"tool call in a stream", toolStream, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerChat({c.reply});
        LoopbackModelClient client(config());
        std::size_t partials = 0;
        EXPECT_FALSE(
            client.makeSession({}, "")
                ->streamResponse("p", kBriefSchema, [&](const std::string&) { ++partials; })
                .has_value());
        EXPECT_EQ(partials, c.partials);
    }
}

TEST_F(LoopbackModelClientTest, EmbeddingsAreBatchedAndLeftAloneAfterAFailure) {
    // The first embeddings request succeeds and the second gets 501.
    server.route(
        "POST", "/v1/embeddings",
        {ScriptedModelServer::json(
             200, R"({"data":[{"index":0,"embedding":[1,0]},{"index":1,"embedding":[0,1]}]})"),
         ScriptedModelServer::json(501, R"({"error":"embeddings not enabled"})")});
    LoopbackModelConfig embedding = config();
    embedding.embeddingModelName = "embed-small";
    LoopbackModelClient client(embedding);

    // Both texts go in one request, and the vectors come back in input order.
    auto vectors = client.vectors({"security deposit", "late fee"});
    ASSERT_EQ(vectors.size(), 2u);
    EXPECT_EQ(vectors[0], (std::vector<double>{1, 0}));
    EXPECT_EQ(vectors[1], (std::vector<double>{0, 1}));
    nlohmann::json body = server.requestsTo("/v1/embeddings").at(0).json();
    EXPECT_EQ(body, (nlohmann::json{{"model", "embed-small"},
                                    {"input", {"security deposit", "late fee"}}}));

    // The 501 fails the first call; the second does not reach the server, as the route still shows
    // only two requests.
    EXPECT_FALSE(client.vector("deposit").has_value());
    EXPECT_FALSE(client.vector("deposit").has_value());
    EXPECT_EQ(server.requestsTo("/v1/embeddings").size(), 2u);
}

TEST_F(LoopbackModelClientTest, PrewarmSendsOneSmallRequestInTheBackground) {
    answerChat({ScriptedModelServer::chatAnswer("")});
    LoopbackModelClient client(config());
    client.prewarm();
    const auto started = Clock::now();
    // prewarm returns at once, so the test polls every 10ms for up to 3s for the request to
    // arrive.
    while (server.requestsTo("/v1/chat/completions").empty() && Clock::now() - started < 3s) {
        std::this_thread::sleep_for(10ms);
    }
    auto requests = server.requestsTo("/v1/chat/completions");
    ASSERT_EQ(requests.size(), 1u);
    // The prewarm request asks for a single token.
    EXPECT_EQ(requests[0].json()["max_tokens"], 1);
}

// Accepted: http or https with a 127.x.x.x address, localhost in any case, or [::1]. Rejected:
// other private addresses, host names that only start with a loopback name, an IPv4-mapped IPv6
// address, a bare number, other schemes, and text with no scheme.
TEST(LoopbackAddress, OnlyLoopbackHttpUrlsAreAccepted) {
    struct Case {
        const char* url;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1:11434/v1", true},
        {"http://127.8.9.10/v1", true},
        {"https://127.0.0.1:8443/v1", true},
        {"http://localhost:8080/v1", true},
        {"http://LOCALHOST:8080/v1", true},
        {"http://[::1]:8080/v1", true},
        {"http://10.0.0.5:11434/v1", false},
        {"http://192.168.1.2:8080/v1", false},
        {"http://example.com/v1", false},
        {"http://127.0.0.1.example.com/v1", false},
        {"http://localhost.example.com/v1", false},
        {"http://[::ffff:10.0.0.1]/v1", false},
        {"http://2130706433/v1", false},
        {"ftp://127.0.0.1/v1", false},
        {"file:///tmp/socket", false},
        {"127.0.0.1:11434/v1", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(LoopbackAddress::isLoopbackUrl(c.url), c.loopback);
    }
}

// Environment variables are process-wide, so the test clears both before and after to leave the
// defaults for other tests.
TEST(LoopbackModelConfig, ReadsTheEnvironment) {
    ::unsetenv("BRINDLEMAR_MODEL_URL");
    ::unsetenv("BRINDLEMAR_MODEL");
    LoopbackModelConfig defaults = LoopbackModelConfig::fromEnvironment();
    // With nothing set, two loopback default URLs are tried in order and no model is named.
    EXPECT_EQ(defaults.baseUrls,
              (std::vector<std::string>{"http://127.0.0.1:11434/v1", "http://127.0.0.1:8080/v1"}));
    EXPECT_FALSE(defaults.modelName.has_value());

    ::setenv("BRINDLEMAR_MODEL_URL", " http://localhost:9000/v1/ ", 1);
    ::setenv("BRINDLEMAR_MODEL", "qwen", 1);
    LoopbackModelConfig set = LoopbackModelConfig::fromEnvironment();
    // A set URL replaces the defaults, with the surrounding spaces and the trailing slash removed.
    EXPECT_EQ(set.baseUrls, std::vector<std::string>{"http://localhost:9000/v1"});
    EXPECT_EQ(set.modelName, "qwen");
    ::unsetenv("BRINDLEMAR_MODEL_URL");
    ::unsetenv("BRINDLEMAR_MODEL");
}

} // namespace
