/*
 * Ranks a list of texts against a query by adding a BM25 lexical score, a count of related
 * keyword-group words, an optional embedding-similarity term and a per-text bonus. Texts and query
 * are split into lowercase word tokens of at least three characters, with stop words dropped. Each
 * distinct token gets a dense id shared by all passages, so document frequencies and related-word
 * flags live in plain vectors. rankTexts counts terms per passage, works out the related words
 * from the groups the query names, adds the semantic terms, and keeps the topK scores above a
 * floor. rankChunks feeds page chunks to rankItems with the domain groups and a bonus for dollar
 * amounts and section or article headings.
 */
#include "runtime/BMHybridRetriever.h"

#include "runtime/TextUnits.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unordered_map>

namespace BMHybridRetriever {

namespace {

// BM25 parameters.
constexpr double kK1 = 1.5;
// k1 limits how much repeated occurrences of a term add, and b sets how strongly a passage longer
// than average lowers a term's weight.
constexpr double kB = 0.75;
// Each related word from a keyword group that a passage contains.
constexpr double kRelatedWordWeight = 1.15;
// Embedding similarity only counts above this cosine, scaled by the weight.
constexpr double kSemanticThreshold = 0.42;
// For example, a cosine of 0.62 adds (0.62 - 0.42) * 7.5 = 1.5 to the score.
constexpr double kSemanticWeight = 7.5;
// Passages at or below this score are noise.
constexpr double kMinimumScore = 0.1;
// Embeddings see only the beginning of a text.
constexpr std::size_t kQueryEmbeddingCharacters = 400;
constexpr std::size_t kTextEmbeddingCharacters = 500;

// Only tokens of three or more characters are checked against this list, so shorter words never
// need to be listed.
constexpr std::array<std::string_view, 12> kStopWords = {
    "about", "after", "before", "from", "have", "into",
    "that",  "their", "these",  "this", "with", "workflow",
};

// A combining mark counts only while a word is already open, so a mark that follows a separator
// never starts a token.
bool isWordCodePoint(UChar32 c, bool inWord) {
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) ||
        u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE) {
        return true;
    }
    // A combining mark belongs to the letter before it (one user-perceived character).
    return inWord && (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// Underscores, hyphens and other punctuation are not word bytes, so they split tokens.
bool isAsciiWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Calls `visit(token)` for each retrieval token of `text`, in order, without building a list.
template <typename Visit> void forEachRetrievalToken(std::string_view text, Visit&& visit) {
    // Tokens are views into this lowercased copy, which lives only until this function returns; a
    // visitor that keeps a token must copy it.
    const std::string lowered = TextUnits::lowercased(text);
    // The index is int32_t because U8_NEXT takes int32_t offsets.
    const auto size = static_cast<int32_t>(lowered.size());
    int32_t start = 0;
    bool inWord = false;
    bool asciiOnly = true;
    auto emit = [&](int32_t end) {
        const std::string_view token(lowered.data() + start, static_cast<std::size_t>(end - start));
        // For letters and digits of ASCII, characters and bytes are the same count.
        const std::size_t length = asciiOnly ? token.size() : TextUnits::characterCount(token);
        // Length is counted in characters, not bytes; for example, "is" and "an" are dropped.
        if (length >= 3 && !isStopWord(token)) {
            visit(token);
        }
    };
    for (int32_t i = 0; i < size;) {
        const int32_t at = i;
        const auto byte = static_cast<unsigned char>(lowered[static_cast<std::size_t>(i)]);
        bool word = false;
        if (byte < 0x80) {
            word = isAsciiWordByte(byte);
            ++i;
        } else {
            UChar32 c = 0;
            // U8_NEXT moves i past the whole sequence and sets c to a negative value on malformed
            // bytes, which the next line treats as a separator.
            U8_NEXT(lowered.data(), i, size, c);
            word = c >= 0 && isWordCodePoint(c, inWord);
        }
        if (word) {
            if (!inWord) {
                // `at` is the byte offset before the advance, so the token starts at the first
                // byte of this character.
                start = at;
                inWord = true;
                asciiOnly = true;
            }
            // `byte` is the lead byte, so any multibyte character in the word clears asciiOnly.
            asciiOnly = asciiOnly && byte < 0x80;
        } else if (inWord) {
            emit(at);
            inWord = false;
        }
    }
    // This flushes a word that runs to the end of the text.
    if (inWord) {
        emit(size);
    }
}

// The transparent hash, together with std::equal_to<>, lets TermIds::find take a string_view
// without building a std::string.
struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
        return std::hash<std::string_view>{}(text);
    }
};
using TermIds = std::unordered_map<std::string, uint32_t, StringHash, std::equal_to<>>;

// A passage as BM25 sees it: (term, occurrences) sorted by term, and its token count.
struct TermCounts {
    std::vector<std::pair<uint32_t, uint32_t>> counts;
    std::size_t length = 0;

    // Uses a binary search over the sorted counts and returns 0 when the term is absent.
    uint32_t occurrences(uint32_t term) const {
        auto found = std::lower_bound(counts.begin(), counts.end(), std::make_pair(term, 0u));
        return found != counts.end() && found->first == term ? found->second : 0;
    }
};

// A new token gets ids.size() as its id, so ids stay dense from 0 and can index vectors. For
// example, ids [4,2,4] sort to [2,4,4] and become {(2,1),(4,2)} with length 3.
TermCounts countTerms(std::string_view text, TermIds& ids) {
    std::vector<uint32_t> terms;
    forEachRetrievalToken(text, [&](std::string_view token) {
        auto found = ids.find(token);
        if (found == ids.end()) {
            found = ids.emplace(std::string(token), static_cast<uint32_t>(ids.size())).first;
        }
        terms.push_back(found->second);
    });
    TermCounts result;
    result.length = terms.size();
    std::sort(terms.begin(), terms.end());
    for (uint32_t term : terms) {
        if (!result.counts.empty() && result.counts.back().first == term) {
            ++result.counts.back().second;
        } else {
            result.counts.emplace_back(term, 1);
        }
    }
    return result;
}

// 0 when the vectors differ in length or either is all zeros.
double cosine(const std::vector<double>& a, const std::vector<double>& b) {
    // A mismatched or zero vector yields 0, which stays below the semantic threshold and so adds
    // nothing.
    if (a.size() != b.size()) {
        return 0;
    }
    double dot = 0, normA = 0, normB = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        normA += a[i] * a[i];
        normB += b[i] * b[i];
    }
    if (normA == 0 || normB == 0) {
        return 0;
    }
    return dot / (std::sqrt(normA) * std::sqrt(normB));
}

// The semantic addition of every text, or nothing when there is no query vector.
std::vector<double> semanticTerms(std::string_view trimmedQuery,
                                  const std::vector<std::string>& texts,
                                  SentenceEmbedding* embedding) {
    // The result always has one entry per text, defaulting to 0, so callers can index it by text
    // position even when no embedding is given.
    std::vector<double> terms(texts.size(), 0.0);
    if (!embedding || texts.empty()) {
        return terms;
    }
    const std::optional<std::vector<double>> queryVector =
        embedding->vector(TextUnits::prefix(trimmedQuery, kQueryEmbeddingCharacters));
    if (!queryVector) {
        return terms;
    }
    std::vector<std::string> heads;
    heads.reserve(texts.size());
    for (const std::string& text : texts) {
        heads.push_back(TextUnits::prefix(text, kTextEmbeddingCharacters));
    }
    // The loop stops at the shorter of the two lists, so texts without a returned vector keep 0.
    const std::vector<std::optional<std::vector<double>>> vectors = embedding->vectors(heads);
    for (std::size_t i = 0; i < texts.size() && i < vectors.size(); ++i) {
        if (vectors[i]) {
            const double similarity = cosine(*queryVector, *vectors[i]);
            if (similarity > kSemanticThreshold) {
                terms[i] = (similarity - kSemanticThreshold) * kSemanticWeight;
            }
        }
    }
    return terms;
}

} // namespace

// Built once, on its first call. Words that appear in several groups (deposit, auto, lease,
// deduction) make every group that holds them count as named.
const KeywordGroups& domainKeywordGroups() {
    static const KeywordGroups groups = {
        {"landlord", "owner", "lessor", "property", "manager", "apartment", "rent", "lease",
         "tenant", "deposit", "eviction", "move"},
        {"deposit", "withholding", "deduction", "refund", "scuff", "repaint", "wear", "tear",
         "cleaning"},
        {"gym", "fitness", "membership", "subscription", "club", "auto", "renew", "renewal",
         "cancel", "cancellation", "evergreen"},
        {"lawyer", "attorney", "counsel", "legal", "fees", "indemnify", "indemnity", "liability",
         "lawsuit", "court"},
        {"freelance", "contractor", "client", "deliverable", "intellectual", "copyright",
         "ownership", "compete", "noncompete", "background", "scope", "creep"},
        {"hospital", "medical", "doctor", "clinic", "bill", "insurance", "insurer", "network",
         "claim", "denied", "cpt", "eob", "facility"},
        {"debt", "collector", "collection", "collections", "credit", "bureau", "creditor",
         "validation", "balance"},
        {"job", "employer", "salary", "bonus", "clawback", "repayment", "severance", "layoff",
         "termination", "release", "offer"},
        {"mechanic", "car", "auto", "vehicle", "dealer", "otd", "apr", "lease", "repair", "shop",
         "estimate", "quote", "invoice", "overrun", "unauthorized"},
        {"hoa", "board", "neighbor", "association", "balcony", "patio", "fine", "violation",
         "guideline", "appeal", "hearing"},
        {"freight", "broker", "carrier", "detention", "tonu", "lumper", "deadhead", "rpm", "cpm",
         "ratecon", "load"},
        {"receipt", "deduction", "tax", "schedule", "expense", "meal", "mileage", "cpa",
         "writeoff"},
    };
    return groups;
}

// An exact, case-sensitive linear scan, so callers pass lowercased tokens.
bool isStopWord(std::string_view token) {
    return std::find(kStopWords.begin(), kStopWords.end(), token) != kStopWords.end();
}

// Produces the same tokens in the same order as the visitor, as owning strings.
std::vector<std::string> retrievalTokens(std::string_view text) {
    std::vector<std::string> tokens;
    forEachRetrievalToken(text, [&](std::string_view token) { tokens.emplace_back(token); });
    return tokens;
}

// A bonuses list shorter than texts counts the missing bonuses as 0. The returned indexes refer to
// positions in texts.
std::vector<ScoredText> rankTexts(std::string_view query, const std::vector<std::string>& texts,
                                  const std::vector<double>& bonuses, const KeywordGroups& groups,
                                  int64_t topK, SentenceEmbedding* embedding) {
    const std::string trimmedQuery = TextUnits::trim(query);
    if (trimmedQuery.empty() || topK <= 0 || texts.empty()) {
        return {};
    }

    // Ids come only from the passages, so a query token found in no passage gets no id and adds no
    // lexical score.
    TermIds ids;
    std::vector<TermCounts> passages;
    passages.reserve(texts.size());
    std::size_t totalTokens = 0;
    for (const std::string& text : texts) {
        passages.push_back(countTerms(text, ids));
        totalTokens += passages.back().length;
    }
    // Each passage adds 1 per distinct term, because counts holds each term once.
    std::vector<uint32_t> documentFrequency(ids.size(), 0);
    for (const TermCounts& passage : passages) {
        for (const auto& [term, count] : passage.counts) {
            ++documentFrequency[term];
        }
    }

    // Query tokens that occur anywhere (others add nothing), repeats kept; related words are
    // the keyword-group words of any group that names a query token, minus the tokens.
    const std::vector<std::string> queryTokens = retrievalTokens(trimmedQuery);
    std::vector<uint32_t> queryTerms;
    for (const std::string& token : queryTokens) {
        if (auto found = ids.find(token); found != ids.end()) {
            queryTerms.push_back(found->second);
        }
    }
    // Indexed by term id; a group word that no passage contains has no id and cannot be flagged.
    std::vector<char> isRelated(ids.size(), 0);
    for (const std::vector<std::string>& group : groups) {
        // A group is named when any of its words equals a query token; for example, the query "gym
        // cancel" names the gym group.
        const bool named = std::any_of(group.begin(), group.end(), [&](const std::string& word) {
            return std::find(queryTokens.begin(), queryTokens.end(), word) != queryTokens.end();
        });
        if (!named) {
            continue;
        }
        for (const std::string& word : group) {
            if (auto found = ids.find(word); found != ids.end()) {
                isRelated[found->second] = 1;
            }
        }
    }
    // Clearing comes after every group is processed, so a query token scores only through BM25 and
    // is not counted again as related. For example, "deposit refund" names the first two groups;
    // deposit and refund are cleared, while landlord and cleaning stay related.
    for (const std::string& token : queryTokens) {
        if (auto found = ids.find(token); found != ids.end()) {
            isRelated[found->second] = 0;
        }
    }

    const std::vector<double> semantic = semanticTerms(trimmedQuery, texts, embedding);
    // count is at least 1 because of the early return on empty texts.
    const double count = static_cast<double>(texts.size());
    // The floor of 1 keeps the divisor positive when no passage has any tokens.
    const double averageLength = std::max(static_cast<double>(totalTokens) / count, 1.0);

    std::vector<ScoredText> scored;
    for (std::size_t i = 0; i < passages.size(); ++i) {
        const TermCounts& passage = passages[i];
        // For example, a passage twice the average length gives 1.5 * (0.25 + 0.75 * 2) = 2.625.
        const double lengthNorm =
            kK1 * (1 - kB +
                   kB * std::max<double>(static_cast<double>(passage.length), 1.0) / averageLength);
        double lexical = 0;
        for (uint32_t term : queryTerms) {
            const uint32_t tf = passage.occurrences(term);
            if (tf == 0) {
                continue;
            }
            const double df = documentFrequency[term];
            // The +1 inside the log keeps idf positive even for a term found in every passage.
            // With 10 passages, df = 10 gives log(1.048) ≈ 0.047, and df = 1 gives log(7.33) ≈
            // 1.99.
            const double idf = std::log((count - df + 0.5) / (df + 0.5) + 1);
            // For example, with idf 1.99, tf 2 and lengthNorm 1.5, this adds 1.99 * 2 * 2.5 / 3.5
            // ≈ 2.84. A query token that is repeated adds its term again.
            lexical += idf * tf * (kK1 + 1) / (tf + lengthNorm);
        }
        std::size_t related = 0;
        // Counts distinct related words, not their occurrences, each worth 1.15.
        for (const auto& [term, occurrences] : passage.counts) {
            related += isRelated[term] ? 1 : 0;
        }
        const double overlap = static_cast<double>(related) * kRelatedWordWeight + semantic[i];
        const double bonus = i < bonuses.size() ? bonuses[i] : 0.0;
        const double score = lexical + overlap + bonus;
        if (score > kMinimumScore) {
            // The third field is set when the related-word and semantic part exceeds both the
            // lexical score and 0.5.
            scored.push_back({i, score, lexical < overlap && overlap > 0.5});
        }
    }

    // Equal scores are ordered by lower index, so the result does not depend on sort stability.
    const auto better = [](const ScoredText& a, const ScoredText& b) {
        return a.score != b.score ? a.score > b.score : a.index < b.index;
    };
    // Only the first `keep` entries end up sorted; the rest are then cut off.
    const auto keep = static_cast<std::size_t>(std::min<int64_t>(topK, scored.size()));
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep),
                      scored.end(), better);
    scored.resize(keep);
    return scored;
}

std::vector<RankedHit> rankChunks(std::string_view query, const std::vector<PageChunk>& chunks,
                                  int64_t topK, std::shared_ptr<SentenceEmbedding> embedding) {
    // A '$' anywhere adds 1.6 and "section " or "article " adds 1.0, so a chunk with both gets
    // 2.6.
    const auto structureBonus = [](const PageChunk& chunk) {
        double bonus = chunk.text.find('$') != std::string::npos ? 1.6 : 0.0;
        const std::string lowered = TextUnits::lowercased(chunk.text);
        if (lowered.find("section ") != std::string::npos ||
            lowered.find("article ") != std::string::npos) {
            bonus += 1.0;
        }
        return bonus;
    };
    std::vector<RankedHit> hits;
    for (auto& ranked : rankItems(
             query, chunks, [](const PageChunk& chunk) { return chunk.text; },
             domainKeywordGroups(), structureBonus, topK, std::move(embedding))) {
        hits.push_back({std::move(ranked.item), ranked.score, ranked.semanticLead});
    }
    return hits;
}

} // namespace BMHybridRetriever
