#pragma once

#include "runtime/Json.h"

#include <optional>
#include <string>
#include <vector>

// The change of the headline dollar amount between two versions of a document.
struct BMDiffDollarDelta {
    double originalTotal = 0; // headline amount of version A (0 when none)
    double revisedTotal = 0;  // headline amount of version B (0 when none)
    double deltaAmount = 0;   // revisedTotal - originalTotal
    // deltaAmount / originalTotal * 100; absent when originalTotal <= 0.
    std::optional<double> percentChange;
    std::string summary; // "Increased from $1,000 to $1,150: +$150 (+15%)", …

    bool operator==(const BMDiffDollarDelta&) const = default;
};

// A comparison of two versions of a document. Immutable once made.
struct BMDocumentDiffReport {
    std::string versionALabel;
    std::string versionBLabel;
    // Absent when neither version has a positive headline amount.
    std::optional<BMDiffDollarDelta> dollarDelta;
    std::vector<std::string> addedLines;   // up to 8 sentences of B not in A, in B's order
    std::vector<std::string> removedLines; // up to 8 sentences of A not in B, in A's order
    std::string summaryHeadline;           // "+$150 … · 1 added · 1 removed"
    std::string combinedExcerpt;           // both sanitised texts under page markers

    bool operator==(const BMDocumentDiffReport&) const = default;
};

// Keys are the field names, in field order; absent optionals are omitted.
void to_json(Json& j, const BMDiffDollarDelta& delta);
void from_json(const Json& j, BMDiffDollarDelta& delta);
void to_json(Json& j, const BMDocumentDiffReport& report);
void from_json(const Json& j, BMDocumentDiffReport& report);
