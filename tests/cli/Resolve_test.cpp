#include "CliRun.h"

#include <gtest/gtest.h>

TEST(ResolveCommand, PrintsTheActionAsOneLineOfJson) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        const char* expected;
    };
    const Case cases[] = {
        {"built-in page",
         {"resolve", "BM://Demo-Contract/"},
         R"({"action":"builtInPage","name":"demo-contract"})"},
        {"bare domain",
         {"resolve", "example.com/a?b=1"},
         R"({"action":"navigate","url":"https://example.com/a?b=1"})"},
        {"search",
         {"resolve", "late \"fee\" terms"},
         R"({"action":"navigate","url":"https://duckduckgo.com/?q=late%20%22fee%22%20terms&kp=-1&kae=d"})"},
        {"question",
         {"resolve", "ask: Which tab has the \"lowest\" fee?"},
         R"({"action":"askTabs","question":"Which tab has the \"lowest\" fee?"})"},
        {"words as separate arguments",
         {"resolve", "?", "what", "is", "due"},
         R"({"action":"askTabs","question":"what is due"})"},
        {"text that looks like a flag",
         {"resolve", "--help"},
         R"({"action":"navigate","url":"https://duckduckgo.com/?q=--help&kp=-1&kae=d"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, std::string(c.expected) + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(ResolveCommand, MissingTextIsAnErrorOnOneLine) {
    CliRun run = CliRun::of({"resolve"});
    EXPECT_NE(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
    EXPECT_NE(run.err.find("resolve TEXT"), std::string::npos) << run.err;
}
