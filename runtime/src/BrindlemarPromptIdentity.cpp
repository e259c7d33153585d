/*
 * Builds and serializes the five strings that identify a prompt. Each string is trimmed and must
 * be non-empty, or construction throws a missingField contract error naming it. fromJson reads the
 * strings and turns that contract error into a BrindlemarDecodingError carrying its description,
 * so bad JSON input fails with the decoding error type.
 */
#include "runtime/BrindlemarPromptIdentity.h"

#include "runtime/BrindlemarDecodingError.h"
#include "runtime/BrindlemarIntelligenceContractError.h"
#include "runtime/TextUnits.h"

namespace {

// Whitespace-only input counts as missing, and "  v2 " is stored as "v2".
std::string requiredField(std::string_view value, const char* name) {
    std::string trimmed = TextUnits::trim(value);
    if (trimmed.empty()) {
        throw BrindlemarIntelligenceContractError::missingField(name);
    }
    return trimmed;
}

} // namespace

BrindlemarPromptIdentity::BrindlemarPromptIdentity(std::string_view featureID,
                                                   std::string_view promptVersion,
                                                   std::string_view schemaVersion,
                                                   std::string_view evaluatorID,
                                                   std::string_view modelTrack)
    : m_featureID(requiredField(featureID, "featureID")),
      m_promptVersion(requiredField(promptVersion, "promptVersion")),
      m_schemaVersion(requiredField(schemaVersion, "schemaVersion")),
      m_evaluatorID(requiredField(evaluatorID, "evaluatorID")),
      m_modelTrack(requiredField(modelTrack, "modelTrack")) {}

Json BrindlemarPromptIdentity::toJson() const {
    Json j = Json::object();
    j["featureID"] = m_featureID;
    j["promptVersion"] = m_promptVersion;
    j["schemaVersion"] = m_schemaVersion;
    j["evaluatorID"] = m_evaluatorID;
    j["modelTrack"] = m_modelTrack;
    return j;
}

BrindlemarPromptIdentity BrindlemarPromptIdentity::fromJson(const Json& j) {
    const std::string featureID = BrindlemarDecoding::text(j, "featureID");
    const std::string promptVersion = BrindlemarDecoding::text(j, "promptVersion");
    const std::string schemaVersion = BrindlemarDecoding::text(j, "schemaVersion");
    const std::string evaluatorID = BrindlemarDecoding::text(j, "evaluatorID");
    const std::string modelTrack = BrindlemarDecoding::text(j, "modelTrack");
    // Only the contract error is translated here; errors from reading the keys above propagate as
    // thrown.
    try {
        return BrindlemarPromptIdentity(featureID, promptVersion, schemaVersion, evaluatorID,
                                        modelTrack);
    } catch (const BrindlemarIntelligenceContractError& error) {
        throw BrindlemarDecodingError("Invalid prompt identity: " + error.description());
    }
}
