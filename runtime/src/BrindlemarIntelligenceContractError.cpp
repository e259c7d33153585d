/*
 * Builds the message text for contract-violation exceptions from their kind, naming the field for
 * a missing-field error, and keeps the kind and field name alongside.
 */
#include "runtime/BrindlemarIntelligenceContractError.h"

#include <utility>

namespace {

std::string describe(BrindlemarIntelligenceContractError::Kind kind, const std::string& field) {
    using Kind = BrindlemarIntelligenceContractError::Kind;
    switch (kind) {
    case Kind::missingField:
        // Example: kind missingField with field featureID gives missingField("featureID").
        return "missingField(\"" + field + "\")";
    case Kind::invalidContextWindow:
        return "invalidContextWindow";
    case Kind::invalidTargetPromptTokens:
        return "invalidTargetPromptTokens";
    case Kind::invalidResponseReserveTokens:
        return "invalidResponseReserveTokens";
    case Kind::budgetExceedsContextWindow:
        return "budgetExceedsContextWindow";
    case Kind::invalidDeadline:
        return "invalidDeadline";
    }
    return "unknown";
}

} // namespace

BrindlemarIntelligenceContractError::BrindlemarIntelligenceContractError(Kind kind,
                                                                         std::string fieldName)
    : std::invalid_argument(describe(kind, fieldName)), m_kind(kind),
      m_fieldName(std::move(fieldName)) {}
