/*
 * Holds three token counts, validated in the constructor. Each count must be at least 1, and the
 * prompt target plus the response reserve must fit in the context window; the first failing check
 * decides the error kind. fromJson routes through the constructor, turning contract errors into
 * decoding errors.
 */
#include "runtime/BrindlemarContextBudget.h"

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/BrindlemarIntelligenceContractError.h"

BrindlemarContextBudget::BrindlemarContextBudget(int64_t contextWindowTokens,
                                                 int64_t targetPromptTokens,
                                                 int64_t responseReserveTokens)
    : m_contextWindowTokens(contextWindowTokens), m_targetPromptTokens(targetPromptTokens),
      m_responseReserveTokens(responseReserveTokens) {
    using Kind = BrindlemarIntelligenceContractError::Kind;
    if (contextWindowTokens < 1) {
        throw BrindlemarIntelligenceContractError(Kind::invalidContextWindow);
    }
    if (targetPromptTokens < 1) {
        throw BrindlemarIntelligenceContractError(Kind::invalidTargetPromptTokens);
    }
    if (responseReserveTokens < 1) {
        throw BrindlemarIntelligenceContractError(Kind::invalidResponseReserveTokens);
    }
    int64_t sum = 0;
    // An overflowing sum is rejected rather than wrapped negative. Example: window 4096 with
    // prompt 3000 and reserve 1096 passes, but reserve 1097 fails.
    if (__builtin_add_overflow(targetPromptTokens, responseReserveTokens, &sum) ||
        sum > contextWindowTokens) {
        throw BrindlemarIntelligenceContractError(Kind::budgetExceedsContextWindow);
    }
}

Json BrindlemarContextBudget::toJson() const {
    Json j = Json::object();
    j["contextWindowTokens"] = m_contextWindowTokens;
    j["targetPromptTokens"] = m_targetPromptTokens;
    j["responseReserveTokens"] = m_responseReserveTokens;
    return j;
}

BrindlemarContextBudget BrindlemarContextBudget::fromJson(const Json& j) {
    const int64_t window = BrindlemarDecoding::integer(j, "contextWindowTokens");
    const int64_t prompt = BrindlemarDecoding::integer(j, "targetPromptTokens");
    const int64_t reserve = BrindlemarDecoding::integer(j, "responseReserveTokens");
    try {
        return BrindlemarContextBudget(window, prompt, reserve);
    } catch (const BrindlemarIntelligenceContractError& error) {
        throw BrindlemarDecodingError("Invalid context budget: " + error.description());
    }
}
