#pragma once

#include "core/PageDistillSnapshot.h"
#include "core/VerifiedPageBrief.h"
#include "runtime/Json.h"

#include <optional>
#include <string>
#include <vector>

// The input of multi-tab answering for one open tab.
struct TabIntelligenceContext {
    std::string tabID; // canonical upper-case UUID
    PageDistillSnapshot snapshot;

    bool operator==(const TabIntelligenceContext&) const = default;
};

// An answer to a question over the open tabs, with the passages it rests on.
struct MultiTabAnswer {
    std::string question; // trimmed
    std::string answer;
    std::optional<std::string> mathCheck;       // the Verified Math line, when one was computed
    std::vector<VerifiedDOMCitation> citations; // up to three, best first
    bool usedOnDeviceModel = false;             // true only when `answer` is model text

    bool operator==(const MultiTabAnswer&) const = default;
};

void to_json(Json& j, const MultiTabAnswer& answer);
void from_json(const Json& j, MultiTabAnswer& answer);
