#pragma once

#include "core/SensitiveDataKind.h"
#include "runtime/Json.h"

#include <map>
#include <string>
#include <vector>

// One piece of sensitive data found in outbound text.
struct SensitiveFinding {
    std::string id; // random UUID, canonical upper case; fresh for every finding of every scan
    SensitiveDataKind kind = SensitiveDataKind::ssn;
    std::string maskedPreview;    // safe to show: never the whole secret
    std::string placeholderToken; // the exact text that replaced the finding in redactedText

    bool operator==(const SensitiveFinding&) const = default;
};

// The result of scanning one outbound text. Immutable once made.
struct OutboundScanReport {
    std::string originalText;               // the input, unchanged
    std::string redactedText;               // every finding replaced by its placeholder token
    std::vector<SensitiveFinding> findings; // in order of position in the text
    // Placeholder token -> the exact input substring it replaced (separators and line breaks
    // included); one entry per finding.
    std::map<std::string, std::string> localTokenMap;

    bool hasFindings() const { return !findings.empty(); }

    bool operator==(const OutboundScanReport&) const = default;
};

void to_json(Json& j, const SensitiveFinding& finding);
void from_json(const Json& j, SensitiveFinding& finding);
// localTokenMap is written in the order of the findings, so the JSON reads top to bottom.
void to_json(Json& j, const OutboundScanReport& report);
void from_json(const Json& j, OutboundScanReport& report);
