#pragma once

#include "runtime/BrindlemarIntelligenceEnums.h"
#include "runtime/BrindlemarPromptIdentity.h"
#include "runtime/Json.h"

#include <cstdint>
#include <optional>
#include <utility>

// The record of one model attempt: which tier ran, how the result was obtained, why it failed
// if it did, and how long it took. JSON keys are the field names in this order; absent
// optionals are omitted.
struct BrindlemarGenerationReceipt {
    explicit BrindlemarGenerationReceipt(BrindlemarPromptIdentity who) : identity(std::move(who)) {}

    BrindlemarPromptIdentity identity;
    BrindlemarIntelligenceTier tier = BrindlemarIntelligenceTier::fallback;
    BrindlemarIntelligenceCompletionSource completionSource =
        BrindlemarIntelligenceCompletionSource::deterministicFallback;
    std::optional<BrindlemarIntelligenceFailureReason> failureReason;
    BMTime startedAt{};
    BMTime completedAt{};
    std::optional<int64_t> firstResponseMilliseconds; // time to the first streamed content
    std::optional<int64_t> promptTokenCount;
    BrindlemarTokenCountSource tokenCountSource = BrindlemarTokenCountSource::unavailable;
    bool contextWasTrimmed = false;   // wasTrimmed of the packed context
    bool firstValueCompleted = false; // the profile's completed-value event was reached

    bool operator==(const BrindlemarGenerationReceipt&) const = default;

    Json toJson() const;
    static BrindlemarGenerationReceipt fromJson(const Json& j);
};

namespace nlohmann {
template <> struct adl_serializer<BrindlemarGenerationReceipt> {
    static void to_json(Json& j, const BrindlemarGenerationReceipt& value) { j = value.toJson(); }
    static BrindlemarGenerationReceipt from_json(const Json& j) {
        return BrindlemarGenerationReceipt::fromJson(j);
    }
};
} // namespace nlohmann
