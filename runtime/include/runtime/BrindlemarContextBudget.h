#pragma once

#include "runtime/Json.h"

#include <cstdint>

// How a model's context window is split: the share the prompt may fill and the share kept for
// the response. Invariant, checked when made and when decoded: every field is at least 1 and
// prompt share + reserve fit in the window. The page brief uses (4096, 1500, 700).
class BrindlemarContextBudget {
public:
    // Throws BrindlemarIntelligenceContractError (invalidContextWindow,
    // invalidTargetPromptTokens, invalidResponseReserveTokens, budgetExceedsContextWindow;
    // checked in that order).
    BrindlemarContextBudget(int64_t contextWindowTokens, int64_t targetPromptTokens,
                            int64_t responseReserveTokens);

    int64_t contextWindowTokens() const { return m_contextWindowTokens; }
    int64_t targetPromptTokens() const { return m_targetPromptTokens; }
    int64_t responseReserveTokens() const { return m_responseReserveTokens; }

    bool operator==(const BrindlemarContextBudget&) const = default;

    Json toJson() const;
    // Throws BrindlemarDecodingError "Invalid context budget: <error>" for a value that breaks
    // the invariant; the JSON library's error for a missing key or a wrong type.
    static BrindlemarContextBudget fromJson(const Json& j);

private:
    int64_t m_contextWindowTokens;
    int64_t m_targetPromptTokens;
    int64_t m_responseReserveTokens;
};

namespace nlohmann {
template <> struct adl_serializer<BrindlemarContextBudget> {
    static void to_json(Json& j, const BrindlemarContextBudget& value) { j = value.toJson(); }
    static BrindlemarContextBudget from_json(const Json& j) {
        return BrindlemarContextBudget::fromJson(j);
    }
};
} // namespace nlohmann
