#pragma once

#include "runtime/BMHybridRetriever.h"
#include "runtime/BrindlemarRawValueEnum.h"
#include "runtime/Json.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A verified input/output pair shown to the model as a style reference.
struct BMVerifiedExemplar {
    std::string id;
    std::string appID;
    std::string domain;
    std::string inputSummary;
    std::string goldOutput;
    std::vector<std::string> tags;
    int64_t verifiedScore = 0;

    bool operator==(const BMVerifiedExemplar&) const = default;
};

struct BMExemplarBank {
    std::vector<BMVerifiedExemplar> exemplars;

    bool operator==(const BMExemplarBank&) const = default;
};

// Where a runner request ran.
enum class BMIntelligenceTier { onDevice, privateCloud };

template <> struct BrindlemarRawValues<BMIntelligenceTier> {
    static constexpr std::string_view typeName = "BMIntelligenceTier";
    static constexpr std::array<std::pair<BMIntelligenceTier, std::string_view>, 2> cases{{
        {BMIntelligenceTier::onDevice, "On-Device"},
        {BMIntelligenceTier::privateCloud, "Private Cloud"},
    }};
};

// Keys equal the field names, in field order.
void to_json(Json& j, const BMVerifiedExemplar& exemplar);
void from_json(const Json& j, BMVerifiedExemplar& exemplar);
void to_json(Json& j, const BMExemplarBank& bank);
void from_json(const Json& j, BMExemplarBank& bank);

namespace BMHybridRetriever {

// The exemplars best matching `query`, best first, at most `topK`. When `domain` is given only
// exemplars of that domain (ignoring case) compete, unless there are none. Scored like rankItems
// over "domain inputSummary tags...", with 1.0 extra for a verifiedScore of 95 or more.
std::vector<BMVerifiedExemplar>
rankExemplars(std::string_view query, std::optional<std::string_view> domain,
              const std::vector<BMVerifiedExemplar>& exemplars, int64_t topK,
              std::shared_ptr<SentenceEmbedding> embedding = ModelServices::sentenceEmbedding());

// The best exemplars rendered as lines "Verified Example 1 [domain]: Input: <first 120
// characters> -> Gold Output: <first 210 characters>", cut to `maxCharacters` characters in
// total (the runner passes top 2 and 750). Empty when nothing matched.
std::string
exemplarBlock(std::string_view query, std::optional<std::string_view> domain,
              const BMExemplarBank& bank, int64_t topK, int64_t maxCharacters,
              std::shared_ptr<SentenceEmbedding> embedding = ModelServices::sentenceEmbedding());

} // namespace BMHybridRetriever
