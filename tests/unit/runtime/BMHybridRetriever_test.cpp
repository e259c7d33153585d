/*
 * Checks the hybrid retriever from tokens through to evidence. It covers how text splits into
 * retrieval tokens, how rankChunks and rankItems add BM25, related-keyword, structure and
 * embedding terms into one score, and how sourceEvidence turns pages into page-marked text under a
 * character budget. Expected scores are worked out by hand from those terms, so changing any
 * weight or threshold surfaces here as a numeric mismatch.
 */
#include "fakes/FakeSentenceEmbedding.h"
#include "runtime/BMHybridRetriever.h"
#include "runtime/TextUnits.h"

#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace BMHybridRetriever;

// Gives every passage a first field of 1 and an ordinal equal to its index, so hits can be traced
// back to positions in the input list.
std::vector<PageChunk> chunksOf(const std::vector<std::string>& texts) {
    std::vector<PageChunk> chunks;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        chunks.push_back({1, static_cast<int64_t>(i), texts[i]});
    }
    return chunks;
}

// Tokens are lowercased and split at anything that is not a letter or digit. Pieces under three
// characters and stop words drop out, while repeats stay. Length counts a letter together with its
// combining accent, so the accented pair is two characters long and is dropped. "$1,200.00" leaves
// only "200".
TEST(BMHybridRetriever, RetrievalTokens) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<std::string> tokens;
    };
    const Case cases[] = {
        {"split at punctuation, short pieces dropped",
         "The Landlord's DEPOSIT-refund, 2026 ab",
         {"the", "landlord", "deposit", "refund", "2026"}},
        {"stop words", "This workflow is about rent with fees", {"rent", "fees"}},
        {"repeats kept", "fee fee fee", {"fee", "fee", "fee"}},
        {"letters and digits together", "CPT99213 code", {"cpt99213", "code"}},
        {"accented letters, composed and combining",
         "Caf\u00e9 NA\u00cfVE e\u0301te",
         {"caf\u00e9", "na\u00efve", "e\u0301te"}},
        {"a combining accent counts with its letter", "e\u0301e\u0301 xyz", {"xyz"}},
        {"other scripts",
         "\u5408\u540c\u671f\u9650 \u0434\u043e\u0433\u043e\u0432\u043e\u0440",
         {"\u5408\u540c\u671f\u9650", "\u0434\u043e\u0433\u043e\u0432\u043e\u0440"}},
        {"symbols split", "$1,200.00 fee\u2014due", {"200", "fee", "due"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(retrievalTokens(c.text), c.tokens);
    }
}

// Two passages small enough to score by hand: BM25 with k1 1.5, b 0.75, and the keyword groups.
TEST(BMHybridRetriever, ScoresBm25PlusRelatedWords) {
    const auto chunks = chunksOf({"deposit refund deposit", "monthly rent due"});
    const std::vector<RankedHit> hits = rankChunks("deposit", chunks, 5, nullptr);
    ASSERT_EQ(hits.size(), 2u);
    // "deposit": N 2, df 1, idf ln(2); tf 2 in a passage of average length: 2 x 2.5 / (2 + 1.5).
    const double lexical = std::log(2.0) * 2 * 2.5 / (2 + 1.5);
    EXPECT_EQ(hits[0].chunk.ordinal, 0);
    EXPECT_NEAR(hits[0].score, lexical + 1.15, 1e-9); // "refund" is a related word
    EXPECT_TRUE(hits[0].semanticLead);                // 0.99 lexical < 1.15 related
    EXPECT_EQ(hits[1].chunk.ordinal, 1);
    EXPECT_NEAR(hits[1].score, 1.15, 1e-9); // "rent" shares a group with "deposit"
    EXPECT_TRUE(hits[1].semanticLead);

    // A repeated query token counts again.
    const std::vector<RankedHit> twice = rankChunks("deposit deposit", chunks, 1, nullptr);
    ASSERT_EQ(twice.size(), 1u);
    // Only the lexical part doubles, to about 1.98, while the related term stays 1.15. Lexical now
    // leads, so semanticLead turns false.
    EXPECT_NEAR(twice[0].score, 2 * lexical + 1.15, 1e-9);
    EXPECT_FALSE(twice[0].semanticLead);
}

// These inputs give an empty list rather than an error: an empty or whitespace-only query, a limit
// of 0, and no passages.
TEST(BMHybridRetriever, EmptyQueriesLimitsAndTheScoreFloor) {
    const auto chunks =
        chunksOf({"late fee of $40", "late fee waived", "weather report", "the late fee"});
    EXPECT_TRUE(rankChunks("", chunks, 5, nullptr).empty());
    EXPECT_TRUE(rankChunks(" \n\t", chunks, 5, nullptr).empty());
    EXPECT_TRUE(rankChunks("late fee", chunks, 0, nullptr).empty());
    EXPECT_TRUE(rankChunks("late fee", {}, 5, nullptr).empty());

    const std::vector<RankedHit> hits = rankChunks("late fee", chunks, 5, nullptr);
    ASSERT_EQ(hits.size(), 3u); // the weather report scores nothing and is left out
    // This passage tokenizes to just "late" and "fee", since "of" and "40" are too short, and it
    // also carries a dollar sign. That puts it ahead of the two three-token passages.
    EXPECT_EQ(hits[0].chunk.text, "late fee of $40");
    EXPECT_EQ(rankChunks("late fee", chunks, 2, nullptr).size(), 2u);
    // Equal scores keep document order.
    EXPECT_EQ(hits[1].chunk.ordinal, 1);
    // "late fee waived" and "the late fee" each have three tokens with one "late" and one "fee",
    // so their scores tie exactly.
    EXPECT_EQ(hits[2].chunk.ordinal, 3);
}

// The bonus is isolated by ranking the same passages through rankItems with a zero bonus and
// taking the difference. A dollar sign earns 1.6, and "section" or "article" followed by a blank
// earns 1.0 in any case; the two together make 2.6.
TEST(BMHybridRetriever, StructureBonus) {
    struct Case {
        const char* name;
        const char* text;
        double bonus;
    };
    const Case cases[] = {
        {"dollar sign", "notice fee $25", 1.6},
        {"section", "notice per SECTION 4", 1.0},
        {"article", "notice under Article 9", 1.0},
        {"both", "notice fee $25, section 2", 2.6},
        {"word without the blank", "notice sections", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same ranking with no bonus at all; the difference is the structure bonus.
        const auto chunks = chunksOf({c.text, "notice filler words"});
        const std::vector<RankedHit> hits = rankChunks("notice", chunks, 1, nullptr);
        const auto plain = rankItems(
            "notice", chunks, [](const PageChunk& chunk) { return chunk.text; },
            domainKeywordGroups(), [](const PageChunk&) { return 0.0; }, 2, nullptr);
        ASSERT_EQ(hits.size(), 1u);
        ASSERT_EQ(plain.size(), 2u);
        // Without the bonus the two passages may rank in either order, so the unboosted score is
        // picked by ordinal, not by position.
        const double unboosted = plain[0].item.ordinal == 0 ? plain[0].score : plain[1].score;
        EXPECT_EQ(hits[0].chunk.ordinal, 0);
        EXPECT_NEAR(hits[0].score - unboosted, c.bonus, 1e-9);
    }
}

// rankItems works on any item type, reading its text and bonus through the caller's lambdas. A
// lone "$" is not a token, so both blocks score the same apart from the bonus, and the gap is
// exactly 1.5.
TEST(BMHybridRetriever, RankItemsUsesTheCallersTextAndBonus) {
    struct Block {
        std::string id;
        std::string text;
    };
    const std::vector<Block> blocks = {{"plain", "Total fee is due"},
                                       {"priced", "Total fee is due $"}};
    const auto ranked = rankItems(
        "total fee price deadline notice section payment agreement key summary", blocks,
        [](const Block& block) { return block.text; }, domainKeywordGroups(),
        [](const Block& block) { return block.text.find('$') != std::string::npos ? 1.5 : 0.0; }, 3,
        nullptr);
    ASSERT_EQ(ranked.size(), 2u);
    EXPECT_EQ(ranked[0].item.id, "priced");
    EXPECT_NEAR(ranked[0].score - ranked[1].score, 1.5, 1e-9);
}

// The semantic term is (cosine − 0.42) × 7.5 and counts only above 0.42. Cosine 1 gives 4.35 and
// cosine 0.8 gives 2.85. A cosine of exactly 0.42, a vector of another length and a zero vector
// all add nothing.
TEST(BMHybridRetriever, SemanticTermFromTheEmbedding) {
    auto embedding = std::make_shared<FakeSentenceEmbedding>();
    // This text is 607 characters long, so the fake answers for it only if the retriever asks with
    // the 500-character prefix.
    const std::string longText = "escrow " + std::string(600, 'y');
    embedding->setVector("where is my money", {1, 0});
    // Only the first 500 characters of a passage are embedded.
    embedding->setVector(TextUnits::prefix(longText, 500), {0.8, 0.6}); // cosine 0.8
    embedding->setVector("same direction", {2, 0});                     // cosine 1
    embedding->setVector("at the threshold", {0.42, std::sqrt(1 - 0.42 * 0.42)});
    embedding->setVector("other length", {1, 0, 0});
    embedding->setVector("zero vector", {0, 0});
    const auto chunks =
        chunksOf({longText, "same direction", "at the threshold", "other length", "zero vector"});

    // The padded query still finds the vector stored under the trimmed text, so the query is
    // trimmed before it is embedded.
    const std::vector<RankedHit> hits = rankChunks("  where is my money ", chunks, 5, embedding);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chunk.text, "same direction");
    EXPECT_NEAR(hits[0].score, (1 - 0.42) * 7.5, 1e-9);
    EXPECT_TRUE(hits[0].semanticLead);
    EXPECT_EQ(hits[1].chunk.ordinal, 0);
    EXPECT_NEAR(hits[1].score, (0.8 - 0.42) * 7.5, 1e-9);

    // Without an embedding the same query finds nothing: "money" occurs in no passage.
    EXPECT_TRUE(rankChunks("where is my money", chunks, 5, nullptr).empty());
    // No query vector: no passage vectors are asked for.
    auto silent = std::make_shared<FakeSentenceEmbedding>();
    EXPECT_TRUE(rankChunks("unknown query", chunks, 5, silent).empty());
    EXPECT_EQ(silent->requestCount(), 1);
}

// When under budget, every non-blank page comes back trimmed and marked with its 1-based input
// position. An empty second page therefore leaves a jump from Page 1 to Page 3.
TEST(BMHybridRetriever, ShortDocumentsAreReturnedWhole) {
    EXPECT_EQ(sourceEvidence({}, "fee", 650, nullptr), "");
    EXPECT_EQ(sourceEvidence({" ", "\n\n"}, "fee", 650, nullptr), "");
    EXPECT_EQ(sourceEvidence({"  Intro  ", "", "Fees\napply"}, "anything", 650, nullptr),
              "Page 1: Intro\nPage 3: Fees\napply");
}

// Six pages of six 80-character lines come to about 2,880 characters, far over 650, so the pages
// are chunked and ranked. The penalty line lacks "deposit" yet is expected among the chosen
// chunks.
TEST(BMHybridRetriever, LongDocumentsGiveTheBestChunksInDocumentOrder) {
    std::vector<std::string> pages;
    for (int page = 0; page < 6; ++page) {
        std::string text;
        for (int line = 0; line < 6; ++line) {
            text += "Line " + std::to_string(line) + " of page " + std::to_string(page + 1) +
                    " talks about the weather and other unrelated matters at length.\n";
        }
        pages.push_back(text);
    }
    pages[1] += "The security deposit of $1,200 is refundable within 30 days.";
    pages[4] += "An early termination penalty of $500 applies.";

    const std::string evidence = sourceEvidence(pages, "deposit", 650, nullptr);
    EXPECT_LE(TextUnits::characterCount(evidence), 650u);
    const auto deposit = evidence.find("The security deposit of $1,200");
    const auto penalty = evidence.find("An early termination penalty of $500");
    ASSERT_NE(deposit, std::string::npos);
    ASSERT_NE(penalty, std::string::npos);
    EXPECT_LT(deposit, penalty); // document order, not score order
    EXPECT_TRUE(evidence.starts_with("Page "));
    EXPECT_NE(evidence.find("Page 2: "), std::string::npos);
    EXPECT_NE(evidence.find("Page 5: "), std::string::npos);
}

TEST(BMHybridRetriever, BestChunkIsReturnedEvenWhenOverBudget) {
    // One line far over the budget cannot be split; nothing else matches.
    const std::string longLine = "Deposit " + std::string(800, 'x');
    const std::string evidence =
        sourceEvidence({longLine, std::string(300, 'z')}, "deposit", 650, nullptr);
    // The result is 816 characters, over the 650 budget; the top chunk is kept whole rather than
    // cut or dropped.
    EXPECT_EQ(evidence, "Page 1: " + longLine);
}

TEST(BMHybridRetriever, ChunksJoinLinesBelow341Characters) {
    // Three 150-character lines: the first two join (301 < 341), the third starts a new chunk.
    const std::string a = "deposit " + std::string(142, 'a');
    const std::string b = "deposit " + std::string(142, 'b');
    const std::string c = "deposit " + std::string(142, 'c');
    const std::string evidence = sourceEvidence({a + "\n" + b + "\n" + c}, "deposit", 400, nullptr);
    // Lines a and b are joined by a space. Chunk c, 158 characters with its marker, would push the
    // 309-character result past 400, so it is left out.
    EXPECT_EQ(evidence, "Page 1: " + a + " " + b);
}

} // namespace
