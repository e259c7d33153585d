#pragma once

#include "runtime/BrindlemarContextBudget.h"
#include "runtime/BrindlemarIntelligenceEnums.h"
#include "runtime/BrindlemarPromptIdentity.h"
#include "runtime/Json.h"

#include <cstdint>
#include <string>

// The contract of one model-backed feature: who asks, how much context it may use, how long it
// may take, what the model may cause, and which user-visible event counts as the feature having
// delivered value.
class BrindlemarAgentFeatureProfile {
public:
    // Throws BrindlemarIntelligenceContractError: invalidDeadline for 0 seconds, then
    // missingField("completedValueEventID") when the event ID is empty after trimming.
    BrindlemarAgentFeatureProfile(BrindlemarPromptIdentity identity,
                                  BrindlemarContextBudget contextBudget, uint64_t deadlineSeconds,
                                  BrindlemarAgentEffectPolicy effectPolicy,
                                  std::string_view completedValueEventID);

    const BrindlemarPromptIdentity& identity() const { return m_identity; }
    const BrindlemarContextBudget& contextBudget() const { return m_contextBudget; }
    uint64_t deadlineSeconds() const { return m_deadlineSeconds; }
    BrindlemarAgentEffectPolicy effectPolicy() const { return m_effectPolicy; }
    const std::string& completedValueEventID() const { return m_completedValueEventID; }

    bool operator==(const BrindlemarAgentFeatureProfile&) const = default;

    Json toJson() const;
    // Throws BrindlemarDecodingError "Invalid agent feature profile: <error>" for a profile that
    // breaks its own rules; a nested identity or budget reports its own prefix.
    static BrindlemarAgentFeatureProfile fromJson(const Json& j);

private:
    BrindlemarPromptIdentity m_identity;
    BrindlemarContextBudget m_contextBudget;
    uint64_t m_deadlineSeconds;
    BrindlemarAgentEffectPolicy m_effectPolicy;
    std::string m_completedValueEventID;
};

// A stable text naming every setting of a profile that changes how the model is asked, so two
// runs can be told apart or grouped. Each value is length-prefixed ("feature#5=brief|...") so no
// choice of texts can make two different profiles print the same fingerprint.
std::string fingerprint(const BrindlemarAgentFeatureProfile& profile);

namespace nlohmann {
template <> struct adl_serializer<BrindlemarAgentFeatureProfile> {
    static void to_json(Json& j, const BrindlemarAgentFeatureProfile& value) { j = value.toJson(); }
    static BrindlemarAgentFeatureProfile from_json(const Json& j) {
        return BrindlemarAgentFeatureProfile::fromJson(j);
    }
};
} // namespace nlohmann
