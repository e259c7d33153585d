/*
 * Builds, serializes and fingerprints an agent feature profile. The constructor rejects a zero
 * deadline and a blank completed-value event ID, which it stores trimmed. fromJson decodes each
 * field, then builds through the same constructor so the same rules hold, rewrapping contract
 * errors as decoding errors. fingerprint flattens the profile into one length-prefixed string.
 */
#include "runtime/BrindlemarAgentFeatureProfile.h"

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/BrindlemarIntelligenceContractError.h"
#include "runtime/TextUnits.h"

#include <utility>

namespace {

std::string checkedEventID(std::string_view eventID) {
    // Example: "  evt " is stored as "evt"; an ID of only whitespace is rejected.
    std::string trimmed = TextUnits::trim(eventID);
    if (trimmed.empty()) {
        throw BrindlemarIntelligenceContractError::missingField("completedValueEventID");
    }
    return trimmed;
}

uint64_t checkedDeadline(uint64_t seconds) {
    if (seconds == 0) {
        throw BrindlemarIntelligenceContractError(
            BrindlemarIntelligenceContractError::Kind::invalidDeadline);
    }
    return seconds;
}

} // namespace

BrindlemarAgentFeatureProfile::BrindlemarAgentFeatureProfile(
    BrindlemarPromptIdentity identity, BrindlemarContextBudget contextBudget,
    uint64_t deadlineSeconds, BrindlemarAgentEffectPolicy effectPolicy,
    std::string_view completedValueEventID)
    : m_identity(std::move(identity)), m_contextBudget(contextBudget),
      m_deadlineSeconds(checkedDeadline(deadlineSeconds)), m_effectPolicy(effectPolicy),
      m_completedValueEventID(checkedEventID(completedValueEventID)) {}

Json BrindlemarAgentFeatureProfile::toJson() const {
    Json j = Json::object();
    j["identity"] = m_identity;
    j["contextBudget"] = m_contextBudget;
    j["deadlineSeconds"] = m_deadlineSeconds;
    j["effectPolicy"] = m_effectPolicy;
    j["completedValueEventID"] = m_completedValueEventID;
    return j;
}

BrindlemarAgentFeatureProfile BrindlemarAgentFeatureProfile::fromJson(const Json& j) {
    BrindlemarPromptIdentity identity = j.at("identity").get<BrindlemarPromptIdentity>();
    BrindlemarContextBudget budget = j.at("contextBudget").get<BrindlemarContextBudget>();
    const uint64_t deadline = BrindlemarDecoding::unsignedInteger(j, "deadlineSeconds");
    const auto policy = j.at("effectPolicy").get<BrindlemarAgentEffectPolicy>();
    const std::string eventID = BrindlemarDecoding::text(j, "completedValueEventID");
    try {
        return BrindlemarAgentFeatureProfile(std::move(identity), budget, deadline, policy,
                                             eventID);
    } catch (const BrindlemarIntelligenceContractError& error) {
        throw BrindlemarDecodingError("Invalid agent feature profile: " + error.description());
    }
}

std::string fingerprint(const BrindlemarAgentFeatureProfile& profile) {
    const BrindlemarPromptIdentity& identity = profile.identity();
    const BrindlemarContextBudget& budget = profile.contextBudget();
    // The fallback and attempt entries are constants. Renaming, reordering or adding any entry
    // changes every fingerprint.
    const std::pair<std::string_view, std::string> fields[] = {
        {"feature", identity.featureID()},
        {"prompt", identity.promptVersion()},
        {"schema", identity.schemaVersion()},
        {"evaluator", identity.evaluatorID()},
        {"model", identity.modelTrack()},
        {"context", std::to_string(budget.contextWindowTokens())},
        {"prompt-target", std::to_string(budget.targetPromptTokens())},
        {"response-reserve", std::to_string(budget.responseReserveTokens())},
        {"deadline", std::to_string(profile.deadlineSeconds())},
        {"effects", std::string(rawValue(profile.effectPolicy()))},
        {"fallback", "deterministic-operational"},
        {"attempt", "isolated"},
        {"value", profile.completedValueEventID()},
    };
    std::string result;
    // Each field becomes name#length=value, joined by '|'. The length prefix keeps the string
    // unambiguous even when a value contains '|' or '='; for example, feature "ab|c" gives
    // "feature#4=ab|c".
    for (const auto& [name, value] : fields) {
        if (!result.empty()) {
            result += '|';
        }
        result += name;
        result += '#';
        result += std::to_string(value.size()); // UTF-8 bytes
        result += '=';
        result += value;
    }
    return result;
}
