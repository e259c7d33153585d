/*
 * Fits a list of prompt context segments into a token budget, renders the chosen ones as one
 * prompt, and converts the packed result to and from JSON. Token counts are estimated from UTF-8
 * byte length, so the budget is approximate. pack visits segments in order of their priority
 * value. Depending on its priority, each segment is fitted whole, trimmed through
 * BrindlemarContextTextLimiter, included regardless of the limit, or dropped. The chosen
 * renderings are then joined in their original input order, while the key lists record decisions
 * in visiting order.
 */
#include "runtime/BrindlemarContextPacker.h"

#include "runtime/BrindlemarContextTextLimiter.h"
#include "runtime/BrindlemarDecodingError.h"

#include <algorithm>
#include <optional>

Json BrindlemarPackedContext::toJson() const {
    Json j = Json::object();
    j["renderedPrompt"] = renderedPrompt;
    j["estimatedTotalTokens"] = estimatedTotalTokens;
    j["wasTrimmed"] = wasTrimmed;
    j["includedSegmentKeys"] = includedSegmentKeys;
    j["trimmedSegmentKeys"] = trimmedSegmentKeys;
    j["droppedSegmentKeys"] = droppedSegmentKeys;
    return j;
}

// Reads back the six fields toJson writes; at() throws when a key is missing rather than supplying
// a default.
BrindlemarPackedContext BrindlemarPackedContext::fromJson(const Json& j) {
    BrindlemarPackedContext packed;
    packed.renderedPrompt = BrindlemarDecoding::text(j, "renderedPrompt");
    packed.estimatedTotalTokens = BrindlemarDecoding::integer(j, "estimatedTotalTokens");
    packed.wasTrimmed = j.at("wasTrimmed").get<bool>();
    packed.includedSegmentKeys = j.at("includedSegmentKeys").get<std::vector<std::string>>();
    packed.trimmedSegmentKeys = j.at("trimmedSegmentKeys").get<std::vector<std::string>>();
    packed.droppedSegmentKeys = j.at("droppedSegmentKeys").get<std::vector<std::string>>();
    return packed;
}

namespace BrindlemarContextPacker {

namespace {

// A trimmed segment keeps at most this many lines.
constexpr int64_t kTrimmedSegmentMaxLines = 8;
// Below this many tokens of room a partly fitting segment is not worth a cut-down copy.
constexpr int64_t kMinimumTrimRoom = 15;

} // namespace

// One token per four bytes, rounded up and never below one: 10 bytes give (10 + 3) / 4 = 3, and an
// empty text still gives 1.
int64_t estimatedTokens(std::string_view text) {
    const auto bytes = static_cast<int64_t>(text.size());
    return std::max<int64_t>(1, (bytes + 3) / 4);
}

// Unlike the text overload, an empty rendering costs 0, so a segment with nothing to show adds no
// tokens.
int64_t estimatedTokens(const BrindlemarContextSegment& segment) {
    const std::string rendering = segment.rendered();
    return rendering.empty() ? 0 : estimatedTokens(rendering);
}

BrindlemarPackedContext pack(const std::vector<BrindlemarContextSegment>& segments,
                             const BrindlemarContextBudget& budget, std::string_view separator) {
    // Segments whose content is empty are skipped before sorting and appear in none of the key
    // lists, even when they have a header.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (!segments[i].content().empty()) {
            order.push_back(i);
        }
    }
    BrindlemarPackedContext packed;
    if (order.empty()) {
        return packed;
    }
    // stable_sort keeps input order among segments of equal priority value, so ties are visited
    // first come, first served.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return static_cast<int>(segments[a].priority()) < static_cast<int>(segments[b].priority());
    });

    const int64_t limit = budget.targetPromptTokens();
    // The rendering chosen for each input position; absent when the segment is left out.
    std::vector<std::optional<std::string>> renderings(segments.size());
    int64_t used = 0;
    for (std::size_t index : order) {
        const BrindlemarContextSegment& segment = segments[index];
        const int64_t tokens = estimatedTokens(segment);
        // A segment that fits whole is taken as is, whatever its priority.
        if (used + tokens <= limit) {
            renderings[index] = segment.rendered();
            packed.includedSegmentKeys.push_back(segment.key());
            used += tokens;
            continue;
        }
        switch (segment.priority()) {
        // Required segments are taken even past the limit, so used can exceed limit and every
        // later segment then sees no room.
        case BrindlemarContextPriority::required:
            renderings[index] = segment.rendered();
            packed.includedSegmentKeys.push_back(segment.key());
            used += tokens;
            break;
        case BrindlemarContextPriority::optional:
            packed.droppedSegmentKeys.push_back(segment.key());
            break;
        case BrindlemarContextPriority::high:
        case BrindlemarContextPriority::normal: {
            // Example: a limit of 100 with 80 used leaves 20 tokens; 20 is above 15, so the
            // content is cut to 80 characters and 8 lines.
            const int64_t remaining = limit - used;
            if (remaining <= kMinimumTrimRoom) {
                packed.droppedSegmentKeys.push_back(segment.key());
                break;
            }
            // Room is converted at four characters per token. Only the content is limited, and
            // rendering adds the header back, so the shortened segment's estimate can exceed the
            // room.
            const BrindlemarContextTextLimitResult limited = BrindlemarContextTextLimiter::limit(
                segment.content(), remaining * 4, kTrimmedSegmentMaxLines, "\n", "... [trimmed]");
            const std::optional<std::string_view> header =
                segment.header() ? std::optional<std::string_view>(*segment.header())
                                 : std::nullopt;
            const BrindlemarContextSegment shortened(segment.key(), segment.priority(), header,
                                                     limited.text);
            renderings[index] = shortened.rendered();
            packed.includedSegmentKeys.push_back(segment.key());
            packed.trimmedSegmentKeys.push_back(segment.key());
            // used grows by the estimate of what was actually rendered, not by the room that was
            // offered.
            used += estimatedTokens(shortened);
            break;
        }
        }
    }

    // Renderings are joined in input order, skipping left-out positions, with the separator placed
    // only between kept ones.
    bool first = true;
    for (const std::optional<std::string>& rendering : renderings) {
        if (!rendering) {
            continue;
        }
        if (!first) {
            packed.renderedPrompt += separator;
        }
        packed.renderedPrompt += *rendering;
        first = false;
    }
    // Recomputed from the joined text, so separators are counted and the figure can differ from
    // the running total used during selection.
    packed.estimatedTotalTokens = estimatedTokens(packed.renderedPrompt);
    packed.wasTrimmed = !packed.trimmedSegmentKeys.empty() || !packed.droppedSegmentKeys.empty();
    return packed;
}

} // namespace BrindlemarContextPacker
