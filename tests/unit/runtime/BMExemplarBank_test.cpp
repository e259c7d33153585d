/*
 * Tests exemplar retrieval: rankExemplars filters a bank by domain and orders it by relevance to a
 * query, and exemplarBlock renders the top items as numbered text cut to a character budget. It
 * also checks that BMExemplarBank round-trips through Json. The helper exemplar fixes the app ID
 * and tags, so each test states only what it varies. A last test checks that BMModelAccess touches
 * a counting fake model only through availability and prewarm calls.
 */
#include "fakes/FakeLanguageModel.h"
#include "runtime/BMExemplarBank.h"
#include "runtime/BMModelAccess.h"
#include "runtime/TextUnits.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using BMHybridRetriever::exemplarBlock;
using BMHybridRetriever::rankExemplars;

// Brace order follows the fields: id, app ID, domain, input summary, gold output, tags, verified
// score, which is the same order the JSON test dumps.
BMVerifiedExemplar exemplar(std::string id, std::string domain, std::string input,
                            int64_t score = 90, std::string gold = "Gold answer.") {
    return {std::move(id), "app", std::move(domain), std::move(input), std::move(gold),
            {"tag"},       score};
}

std::vector<std::string> idsOf(const std::vector<BMVerifiedExemplar>& exemplars) {
    std::vector<std::string> ids;
    for (const auto& e : exemplars) {
        ids.push_back(e.id);
    }
    return ids;
}

TEST(BMExemplarBank, DomainFilterAndItsFallback) {
    const std::vector<BMVerifiedExemplar> bank = {
        exemplar("lease", "Rental", "security deposit withheld for cleaning"),
        exemplar("gym", "Fitness", "membership deposit refund after cancel"),
    };
    struct Case {
        const char* name;
        std::optional<std::string_view> domain;
        std::vector<std::string> ids;
    };
    const Case cases[] = {
        {"no domain: every exemplar competes", std::nullopt, {"lease", "gym"}},
        {"domain ignoring case", "rental", {"lease"}},
        {"unknown domain falls back to the whole bank", "Medical", {"lease", "gym"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both inputs share words with the query, so with no domain or an unknown one both rank. A
        // known domain matches without regard to case.
        EXPECT_EQ(idsOf(rankExemplars("deposit refund", c.domain, bank, 5, nullptr)), c.ids);
    }
    // Without a shared word nothing is returned: an empty query or unrelated words rank no
    // exemplar, even with a nonempty bank.
    EXPECT_TRUE(rankExemplars("", std::nullopt, bank, 5, nullptr).empty());
    EXPECT_TRUE(rankExemplars("unrelated words", std::nullopt, bank, 5, nullptr).empty());
}

TEST(BMExemplarBank, VerifiedScoreOf95EarnsTheBonus) {
    // Identical texts: only the verified score separates them.
    const std::vector<BMVerifiedExemplar> bank = {
        exemplar("94", "Legal", "attorney fees clause", 94),
        exemplar("95", "Legal", "attorney fees clause", 95),
    };
    // Calls rankItems directly with a bonus of 1.0 for scores of 95 and up, so the gap measured
    // below is exactly that bonus.
    const auto ranked = BMHybridRetriever::rankItems(
        "attorney fees", bank,
        [](const BMVerifiedExemplar& e) { return e.domain + " " + e.inputSummary + " tag"; },
        BMHybridRetriever::domainKeywordGroups(),
        [](const BMVerifiedExemplar& e) { return e.verifiedScore >= 95 ? 1.0 : 0.0; }, 2, nullptr);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_NEAR(ranked[0].score - ranked[1].score, 1.0, 1e-9);
    // rankExemplars also puts 95 ahead of 94 on identical text.
    EXPECT_EQ(idsOf(rankExemplars("attorney fees", std::nullopt, bank, 2, nullptr)),
              (std::vector<std::string>{"95", "94"}));
}

TEST(BMExemplarBank, BlockRendersAndCuts) {
    const std::string longInput = "deposit " + std::string(200, 'i');
    const std::string longGold = std::string(300, 'g');
    BMExemplarBank bank{{exemplar("a", "Rental", longInput, 99, longGold),
                         exemplar("b", "Rental", "deposit clause", 80, "Ask for the refund.")}};

    // Rendering cuts the input to 120 characters and the gold output to 210 of its 300.
    const std::string expectedFirst =
        "Verified Example 1 [Rental]: Input: " + TextUnits::prefix(longInput, 120) +
        " -> Gold Output: " + std::string(210, 'g');
    const std::string expectedSecond =
        "Verified Example 2 [Rental]: Input: deposit clause -> Gold Output: Ask for the refund.";
    // With a budget of 2000 both entries fit whole, numbered from 1 and joined by a newline.
    EXPECT_EQ(exemplarBlock("deposit", "Rental", bank, 2, 2000, nullptr),
              expectedFirst + "\n" + expectedSecond);
    // Cut mid-text at the character budget.
    const std::string cut = exemplarBlock("deposit", "Rental", bank, 2, 400, nullptr);
    EXPECT_EQ(cut, TextUnits::prefix(expectedFirst + "\n" + expectedSecond, 400));
    // The count is in characters through TextUnits, so the cut falls at exactly 400 even in the
    // middle of an entry.
    EXPECT_EQ(TextUnits::characterCount(cut), 400u);
    // An empty bank renders as an empty string.
    EXPECT_EQ(exemplarBlock("deposit", std::nullopt, BMExemplarBank{}, 2, 750, nullptr), "");
}

TEST(BMExemplarBank, JsonKeysInFieldOrder) {
    const BMExemplarBank bank{{exemplar("a", "Rental", "input", 97)}};
    const Json j = bank;
    EXPECT_EQ(j.dump(), R"({"exemplars":[{"id":"a","appID":"app","domain":"Rental",)"
                        R"("inputSummary":"input","goldOutput":"Gold answer.","tags":["tag"],)"
                        R"("verifiedScore":97}]})");
    EXPECT_EQ(j.get<BMExemplarBank>(), bank);
    // Tiers serialize as display names, in both directions.
    EXPECT_EQ(Json(BMIntelligenceTier::privateCloud), "Private Cloud");
    EXPECT_EQ(Json("On-Device").get<BMIntelligenceTier>(), BMIntelligenceTier::onDevice);
}

TEST(BMModelAccess, AvailabilityAndPrewarmGoThroughTheModel) {
    // A null model counts as unavailable.
    EXPECT_FALSE(BMModelAccess::isModelAvailable(nullptr));
    BMModelAccess::prewarmModel(nullptr); // no model: nothing happens

    auto unavailable = std::make_shared<FakeLanguageModel>(false);
    EXPECT_FALSE(BMModelAccess::isModelAvailable(unavailable));
    // One call asks the model exactly once.
    EXPECT_EQ(unavailable->availabilityChecks(), 1);

    auto available = std::make_shared<FakeLanguageModel>(true);
    EXPECT_TRUE(BMModelAccess::isModelAvailable(available));
    BMModelAccess::prewarmModel(available);
    EXPECT_EQ(available->prewarmCount(), 1);
    // Prewarming opens no session.
    EXPECT_EQ(available->sessionCount(), 0);
}

} // namespace
