#pragma once

#include "runtime/Json.h"

#include <string>

// Who is asking the model: the feature, the versions of its prompt and output schema, the
// evaluator that judges it and the model track it targets. Every field is trimmed of white
// space and line breaks when made and must not be empty.
class BrindlemarPromptIdentity {
public:
    // Throws BrindlemarIntelligenceContractError::missingField naming the first empty field,
    // checked in the order featureID, promptVersion, schemaVersion, evaluatorID, modelTrack.
    BrindlemarPromptIdentity(std::string_view featureID, std::string_view promptVersion,
                             std::string_view schemaVersion, std::string_view evaluatorID,
                             std::string_view modelTrack);

    const std::string& featureID() const { return m_featureID; }
    const std::string& promptVersion() const { return m_promptVersion; }
    const std::string& schemaVersion() const { return m_schemaVersion; }
    const std::string& evaluatorID() const { return m_evaluatorID; }
    const std::string& modelTrack() const { return m_modelTrack; }

    bool operator==(const BrindlemarPromptIdentity&) const = default;

    Json toJson() const;
    // Throws BrindlemarDecodingError "Invalid prompt identity: <error>" for an empty field.
    static BrindlemarPromptIdentity fromJson(const Json& j);

private:
    std::string m_featureID;
    std::string m_promptVersion;
    std::string m_schemaVersion;
    std::string m_evaluatorID;
    std::string m_modelTrack;
};

namespace nlohmann {
template <> struct adl_serializer<BrindlemarPromptIdentity> {
    static void to_json(Json& j, const BrindlemarPromptIdentity& value) { j = value.toJson(); }
    static BrindlemarPromptIdentity from_json(const Json& j) {
        return BrindlemarPromptIdentity::fromJson(j);
    }
};
} // namespace nlohmann
