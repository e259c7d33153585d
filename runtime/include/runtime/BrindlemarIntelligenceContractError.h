#pragma once

#include <stdexcept>
#include <string>

// Why a runtime contract value (prompt identity, context budget, agent profile) could not be
// made. Thrown by their constructors; their decoders wrap it in a BrindlemarDecodingError whose
// message is a fixed prefix followed by description().
class BrindlemarIntelligenceContractError : public std::invalid_argument {
public:
    enum class Kind {
        missingField,                 // a required text is empty after trimming; see fieldName()
        invalidContextWindow,         // contextWindowTokens < 1
        invalidTargetPromptTokens,    // targetPromptTokens < 1
        invalidResponseReserveTokens, // responseReserveTokens < 1
        budgetExceedsContextWindow,   // prompt share + reserve > window, or the sum overflows
        invalidDeadline,              // deadlineSeconds is 0
    };

    static BrindlemarIntelligenceContractError missingField(std::string name) {
        return BrindlemarIntelligenceContractError(Kind::missingField, std::move(name));
    }
    explicit BrindlemarIntelligenceContractError(Kind kind)
        : BrindlemarIntelligenceContractError(kind, {}) {}

    Kind kind() const { return m_kind; }
    // The key of the empty field for missingField, e.g. "featureID"; empty otherwise.
    const std::string& fieldName() const { return m_fieldName; }

    // The case as written in messages: `missingField("featureID")`, `invalidDeadline`, ...
    std::string description() const { return what(); }

    bool operator==(const BrindlemarIntelligenceContractError& other) const {
        return m_kind == other.m_kind && m_fieldName == other.m_fieldName;
    }

private:
    BrindlemarIntelligenceContractError(Kind kind, std::string fieldName);

    Kind m_kind;
    std::string m_fieldName;
};
