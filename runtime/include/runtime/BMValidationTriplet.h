#pragma once

#include "runtime/Json.h"

#include <string>
#include <vector>

// A validation record: the output that was shown beside the output that was refused, with the
// reasons. Encoded with keys equal to the field names, in field order; decoding throws the
// decoder's error for a missing key or a wrong type.
struct BMValidationTriplet {
    std::string id;           // record identifier
    std::string appID;        // the application that produced the record
    std::string domain;       // document domain, e.g. the detected document kind
    std::string timestampISO; // ISO 8601 time stamp
    std::string promptSummary;
    std::string sourceExcerpt; // the source text the output had to respect
    std::string chosenOutput;  // the output that was shown
    std::string rejectedOutput;
    std::vector<std::string> violationReasons; // the findings that caused the refusal

    bool operator==(const BMValidationTriplet&) const = default;
};

void to_json(Json& j, const BMValidationTriplet& triplet);
void from_json(const Json& j, BMValidationTriplet& triplet);
