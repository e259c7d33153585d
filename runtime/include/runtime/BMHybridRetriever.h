#pragma once

#include "platform/ModelServices.h"
#include "platform/SentenceEmbedding.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Picks the passages of a document that best answer a question: BM25 over retrieval tokens,
// plus related words from fixed domain keyword groups, plus an optional sentence-embedding term,
// plus a bonus for passages that look like terms (dollar amounts, numbered sections).
// Everything here is pure apart from asking the installed sentence embedding, and is safe to
// call from any thread.
namespace BMHybridRetriever {

// A piece of a document: its 1-based page, its position in the whole document (from 0) and text.
struct PageChunk {
    int64_t page = 0;
    int64_t ordinal = 0;
    std::string text;

    bool operator==(const PageChunk&) const = default;
};

struct RankedHit {
    PageChunk chunk;
    double score = 0;
    // The related-word/semantic part of the score beat the literal word matches.
    bool semanticLead = false;
};

template <typename Item> struct RankedItem {
    Item item;
    double score = 0;
    bool semanticLead = false;
};

using KeywordGroups = std::vector<std::vector<std::string>>;

// The 12 domain keyword groups used to expand a query with related words (landlord/lease,
// deposits, subscriptions, legal, freelance, medical bills, debt, employment, car repair, HOA,
// freight, tax receipts), in that order.
const KeywordGroups& domainKeywordGroups();

// Words too common in requests to say anything about a passage.
bool isStopWord(std::string_view token);

// Lowercased pieces of `text` between characters that are neither letters nor digits, at least
// 3 characters long, stop words removed; repeats kept, in order.
std::vector<std::string> retrievalTokens(std::string_view text);

// The scoring shared by every ranking here. For each text: BM25 (k1 1.5, b 0.75) of the query
// tokens, 1.15 per distinct related word (from `groups`) it contains, (cosine - 0.42) x 7.5 when
// the embeddings of the query (first 400 characters) and the text (first 500) are closer than
// 0.42, plus bonuses[i]. Texts scoring 0.1 or less are left out; the rest come best first (ties
// in input order), at most `topK` (none for topK <= 0 or a blank query). `embedding` may be
// null: then there is no semantic term.
struct ScoredText {
    std::size_t index = 0;
    double score = 0;
    bool semanticLead = false;
};
std::vector<ScoredText> rankTexts(std::string_view query, const std::vector<std::string>& texts,
                                  const std::vector<double>& bonuses, const KeywordGroups& groups,
                                  int64_t topK, SentenceEmbedding* embedding);

// Ranks document chunks with the domain keyword groups and the structure bonus: 1.6 for a chunk
// containing "$", plus 1 when its lowercased text contains "section " or "article ".
std::vector<RankedHit>
rankChunks(std::string_view query, const std::vector<PageChunk>& chunks, int64_t topK,
           std::shared_ptr<SentenceEmbedding> embedding = ModelServices::sentenceEmbedding());

// Ranks any items: `text(item)` is what is searched, `bonus(item)` replaces the structure bonus.
template <typename Item, typename TextOf, typename BonusOf>
std::vector<RankedItem<Item>>
rankItems(std::string_view query, const std::vector<Item>& items, TextOf&& text,
          const KeywordGroups& groups, BonusOf&& bonus, int64_t topK,
          std::shared_ptr<SentenceEmbedding> embedding = ModelServices::sentenceEmbedding()) {
    std::vector<std::string> texts;
    std::vector<double> bonuses;
    texts.reserve(items.size());
    bonuses.reserve(items.size());
    for (const Item& item : items) {
        texts.emplace_back(text(item));
        bonuses.push_back(static_cast<double>(bonus(item)));
    }
    std::vector<RankedItem<Item>> ranked;
    for (const ScoredText& scored :
         rankTexts(query, texts, bonuses, groups, topK, embedding.get())) {
        ranked.push_back({items[scored.index], scored.score, scored.semanticLead});
    }
    return ranked;
}

// Verbatim evidence from `pages` (page 1 first) for `query`, within about `maxCharacters`
// characters, as lines "Page N: ...". A document that fits is returned whole (pages that are
// blank keep their number gap); a longer one is cut into chunks of about 340 characters and the
// best ones are returned in document order. The best chunk is always returned, even alone over
// the budget. Empty when there are no non-blank pages. Never fails.
std::string
sourceEvidence(const std::vector<std::string>& pages, std::string_view query, int64_t maxCharacters,
               std::shared_ptr<SentenceEmbedding> embedding = ModelServices::sentenceEmbedding());

} // namespace BMHybridRetriever
