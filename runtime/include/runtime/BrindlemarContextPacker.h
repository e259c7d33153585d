#pragma once

#include "runtime/BrindlemarContextBudget.h"
#include "runtime/BrindlemarContextSegment.h"
#include "runtime/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A prompt assembled under a token budget, with what happened to each segment.
struct BrindlemarPackedContext {
    std::string renderedPrompt;
    int64_t estimatedTotalTokens = 0;
    bool wasTrimmed = false; // some segment was trimmed or dropped
    std::vector<std::string> includedSegmentKeys;
    std::vector<std::string> trimmedSegmentKeys; // also listed as included
    std::vector<std::string> droppedSegmentKeys;

    bool operator==(const BrindlemarPackedContext&) const = default;

    Json toJson() const; // keys equal the field names, in this order
    static BrindlemarPackedContext fromJson(const Json& j);
};

// Fills a prompt with segments by priority. Token counts are estimated as UTF-8 bytes / 4
// (rounded up) so that no tokenizer is needed; pure, callable from any thread.
namespace BrindlemarContextPacker {

// ceil(bytes / 4), at least 1 (also for empty text).
int64_t estimatedTokens(std::string_view text);
// The estimate of the segment's rendering; 0 when it renders to nothing.
int64_t estimatedTokens(const BrindlemarContextSegment& segment);

// Visits the non-empty segments by priority (ties in input order) and fills
// budget.targetPromptTokens(): whatever fits is included whole; past the limit a required
// segment is still included, an optional one is dropped, and a high or normal one is cut to the
// room left (at most 8 lines, ending in "... [trimmed]") when more than 15 tokens remain, else
// dropped. The prompt keeps the callers' segment order, joined with `separator` (callers pass
// "\n\n"). Never fails.
BrindlemarPackedContext pack(const std::vector<BrindlemarContextSegment>& segments,
                             const BrindlemarContextBudget& budget, std::string_view separator);

} // namespace BrindlemarContextPacker

namespace nlohmann {
template <> struct adl_serializer<BrindlemarPackedContext> {
    static void to_json(Json& j, const BrindlemarPackedContext& value) { j = value.toJson(); }
    static BrindlemarPackedContext from_json(const Json& j) {
        return BrindlemarPackedContext::fromJson(j);
    }
};
} // namespace nlohmann
