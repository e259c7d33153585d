/*
 * Checks the distill subcommand, which prints a page snapshot as JSON for an HTML file or standard
 * input. It also checks distill-json, which builds the same kind of snapshot from the JSON the
 * page-side extraction script returns. snapshotOf is the shared check for successful runs: exit
 * code 0, empty standard error, parseable output and exactly eleven keys in a fixed order. The
 * error test requires each refusal to be a single newline-terminated line on standard error that
 * names the offending argument or the expected usage.
 */
#include "CliRun.h"
#include "runtime/Json.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

const std::string kLease = std::string(BM_TEST_DATA_DIR) + "/distill/lease.html";
const std::string kLeaseJson = std::string(BM_TEST_DATA_DIR) + "/distill/lease-extraction.json";

std::string readFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream out;
    out << file.rdbuf();
    return out.str();
}

// The printed snapshot, with the keys in field order.
Json snapshotOf(const CliRun& run) {
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions only work in functions
    // returning void; a failure is recorded and the caller still gets whatever was parsed.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    Json json = Json::parse(run.out, nullptr, false);
    EXPECT_FALSE(json.is_discarded()) << run.out;
    std::vector<std::string> keys;
    for (const auto& item : json.items()) {
        keys.push_back(item.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"urlString", "title", "host", "capturedAt", "blocks",
                                              "cleanText", "tables", "detectedDollarAmounts",
                                              "detectedDeadlines", "neutralizedPromptInjections",
                                              "wordCount"}));
    return json;
}

TEST(DistillCommand, PrintsTheSnapshotOfAnHtmlFile) {
    Json page = snapshotOf(CliRun::of({"distill", kLease}));
    std::string absolute = std::filesystem::absolute(kLease).lexically_normal().string();
    EXPECT_EQ(page["urlString"], "file://" + absolute);
    EXPECT_EQ(page["host"], "local");
    EXPECT_EQ(page["title"], "Lease Summary");
    EXPECT_EQ(page["blocks"].size(), 2u);
    EXPECT_EQ(page["tables"][0]["title"], "Charges");
    EXPECT_EQ(page["detectedDollarAmounts"], Json::array({1850.0, 95.0}));
    EXPECT_EQ(page["detectedDeadlines"], Json::array({"5 business days"}));
    EXPECT_EQ(page["neutralizedPromptInjections"], 1);
}

TEST(DistillCommand, ReadsStandardInputWithTheGivenAddress) {
    Json page = snapshotOf(
        CliRun::of({"distill", "-", "--url", "https://leases.example/7"}, readFile(kLease)));
    EXPECT_EQ(page["urlString"], "https://leases.example/7");
    EXPECT_EQ(page["host"], "leases.example");
    EXPECT_EQ(page["title"], "Lease Summary");
}

TEST(DistillCommand, DistilsAPageScriptResultLikeTheSourceOfTheSamePage) {
    // Both runs get the same --url, so the loop below can compare the text-derived fields of the
    // two routes directly.
    Json live = snapshotOf(CliRun::of({"distill-json", kLeaseJson, "--url", "bm://demo"}));
    Json source = snapshotOf(CliRun::of({"distill", kLease, "--url", "bm://demo"}));
    EXPECT_EQ(live["urlString"], "bm://demo");
    for (const char* key : {"cleanText", "detectedDollarAmounts", "detectedDeadlines",
                            "neutralizedPromptInjections", "wordCount"}) {
        EXPECT_EQ(live[key], source[key]) << key;
    }
}

TEST(DistillCommand, MalformedPageScriptJsonGivesTheNewTabSnapshot) {
    // A title that is a number instead of a string is not accepted, yet the command still exits 0
    // (checked by snapshotOf) and prints the New Tab snapshot with no blocks.
    Json page = snapshotOf(
        CliRun::of({"distill-json", "-", "--url", "https://x.example/"}, "{\"title\": 3}"));
    EXPECT_EQ(page["title"], "New Tab");
    EXPECT_EQ(page["blocks"], Json::array());
}

TEST(DistillCommand, BadInputIsOneLineOnStandardError) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* mentions;
    } cases[] = {
        {"missing file", {"distill", "/nonexistent/page.html"}, "/nonexistent/page.html"},
        {"a folder", {"distill", BM_TEST_DATA_DIR}, "directory"},
        {"unknown flag", {"distill", kLease, "--verbose"}, "--verbose"},
        {"no file", {"distill"}, "distill FILE"},
        {"two files", {"distill", kLease, kLease}, "distill FILE"},
        {"flag without value", {"distill", kLease, "--url"}, "--url"},
        {"json without address", {"distill-json", kLeaseJson}, "--url URL"},
        {"missing json file", {"distill-json", "/nonexistent/x.json", "--url", "x"}, "x.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliRun run = CliRun::of(c.args);
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.err.empty());
        // The first newline must be the last character, so the message is exactly one line; for
        // "a\nb\n", find returns 1 while size() - 1 is 3.
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
        EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
    }
}

} // namespace
