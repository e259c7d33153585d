#pragma once

#include "platform/GenerationSchema.h"
#include "runtime/Json.h"

#include <string>
#include <vector>

// What the on-device model is asked to write for a page brief and for a multi-tab answer. The
// guide descriptions are the model's only instructions per field; every field is required.

struct GuidedBrowserPageBrief {
    std::string headline;
    std::vector<std::string> takeaways;
    std::vector<std::string> verbatimQuotes;

    bool operator==(const GuidedBrowserPageBrief&) const = default;
    static GenerationSchema generationSchema();
};

struct GuidedMultiTabResponse {
    std::string answer;
    std::vector<std::string> supportingQuotes;

    bool operator==(const GuidedMultiTabResponse&) const = default;
    static GenerationSchema generationSchema();
};

void from_json(const Json& j, GuidedBrowserPageBrief& brief);
void from_json(const Json& j, GuidedMultiTabResponse& response);
