/*
 * Serializes verified exemplars and the bank that holds them, and ranks and renders them for a
 * prompt. rankExemplars narrows the bank to one domain when one is asked for, builds search text
 * from domain, input summary and tags, and hands scoring to rankItems with a bonus for
 * high-scoring exemplars. exemplarBlock turns that ranking into numbered lines and trims the whole
 * text to a character budget.
 */
#include "runtime/BMExemplarBank.h"

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/TextUnits.h"

#include <algorithm>

namespace {

// Exemplars whose score was verified this high get a small push over equally relevant ones.
constexpr int64_t kTrustedScore = 95;
// The bonus lambda in rankExemplars adds this when verifiedScore is at least kTrustedScore, and
// adds 0.0 otherwise.
constexpr double kTrustedBonus = 1.0;
// What one rendered exemplar shows of its input and of its output.
constexpr std::size_t kInputCharacters = 120;
// Each rendered line therefore holds at most 120 + 210 characters of exemplar text plus its fixed
// labels, before the block-wide maxCharacters cut.
constexpr std::size_t kOutputCharacters = 210;

} // namespace

void to_json(Json& j, const BMVerifiedExemplar& exemplar) {
    j = Json::object();
    j["id"] = exemplar.id;
    j["appID"] = exemplar.appID;
    j["domain"] = exemplar.domain;
    j["inputSummary"] = exemplar.inputSummary;
    j["goldOutput"] = exemplar.goldOutput;
    j["tags"] = exemplar.tags;
    j["verifiedScore"] = exemplar.verifiedScore;
}

void from_json(const Json& j, BMVerifiedExemplar& exemplar) {
    exemplar.id = BrindlemarDecoding::text(j, "id");
    exemplar.appID = BrindlemarDecoding::text(j, "appID");
    exemplar.domain = BrindlemarDecoding::text(j, "domain");
    exemplar.inputSummary = BrindlemarDecoding::text(j, "inputSummary");
    exemplar.goldOutput = BrindlemarDecoding::text(j, "goldOutput");
    // Tags are read with at(), which throws the JSON library's exception when the key is missing
    // or the value is not a list of strings.
    exemplar.tags = j.at("tags").get<std::vector<std::string>>();
    exemplar.verifiedScore = BrindlemarDecoding::integer(j, "verifiedScore");
}

void to_json(Json& j, const BMExemplarBank& bank) {
    j = Json::object();
    j["exemplars"] = bank.exemplars;
}

void from_json(const Json& j, BMExemplarBank& bank) {
    bank.exemplars = j.at("exemplars").get<std::vector<BMVerifiedExemplar>>();
}

namespace BMHybridRetriever {

std::vector<BMVerifiedExemplar> rankExemplars(std::string_view query,
                                              std::optional<std::string_view> domain,
                                              const std::vector<BMVerifiedExemplar>& exemplars,
                                              int64_t topK,
                                              std::shared_ptr<SentenceEmbedding> embedding) {
    std::vector<BMVerifiedExemplar> candidates;
    // The domain match ignores case: a requested domain of "Lease" keeps exemplars whose domain is
    // "lease" or "LEASE".
    if (domain) {
        const std::string wanted = TextUnits::lowercased(*domain);
        std::copy_if(exemplars.begin(), exemplars.end(), std::back_inserter(candidates),
                     [&](const BMVerifiedExemplar& exemplar) {
                         return TextUnits::lowercased(exemplar.domain) == wanted;
                     });
    }
    // When no domain was requested, or none matched, the whole bank is ranked instead of returning
    // nothing.
    const std::vector<BMVerifiedExemplar>& pool = candidates.empty() ? exemplars : candidates;

    const auto searchable = [](const BMVerifiedExemplar& exemplar) {
        std::string text = exemplar.domain + " " + exemplar.inputSummary + " ";
        for (std::size_t i = 0; i < exemplar.tags.size(); ++i) {
            // Tags are joined with spaces after the domain and summary: domain "lease", summary
            // "deposit kept", tags {"refund","move-out"} give "lease deposit kept refund
            // move-out".
            text += (i > 0 ? " " : "") + exemplar.tags[i];
        }
        return text;
    };
    const auto bonus = [](const BMVerifiedExemplar& exemplar) {
        return exemplar.verifiedScore >= kTrustedScore ? kTrustedBonus : 0.0;
    };
    std::vector<BMVerifiedExemplar> ranked;
    for (auto& hit : rankItems(query, pool, searchable, domainKeywordGroups(), bonus, topK,
                               std::move(embedding))) {
        ranked.push_back(std::move(hit.item));
    }
    return ranked;
}

std::string exemplarBlock(std::string_view query, std::optional<std::string_view> domain,
                          const BMExemplarBank& bank, int64_t topK, int64_t maxCharacters,
                          std::shared_ptr<SentenceEmbedding> embedding) {
    const std::vector<BMVerifiedExemplar> ranked =
        rankExemplars(query, domain, bank.exemplars, topK, std::move(embedding));
    std::string block;
    for (std::size_t i = 0; i < ranked.size(); ++i) {
        if (i > 0) {
            block += '\n';
        }
        // Numbering starts at 1 and follows rank order. The input and the gold output are each cut
        // to their own limit before they are joined.
        block += "Verified Example " + std::to_string(i + 1) + " [" + ranked[i].domain +
                 "]: Input: " + TextUnits::prefix(ranked[i].inputSummary, kInputCharacters) +
                 " -> Gold Output: " + TextUnits::prefix(ranked[i].goldOutput, kOutputCharacters);
    }
    // A negative maxCharacters is clamped to 0, giving an empty block. The cut applies to the
    // joined block, so it can fall in the middle of an example.
    return TextUnits::prefix(block, static_cast<std::size_t>(std::max<int64_t>(maxCharacters, 0)));
}

} // namespace BMHybridRetriever
