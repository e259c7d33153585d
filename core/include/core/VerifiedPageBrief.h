#pragma once

#include "runtime/BMGenerativeUIComposer.h"
#include "runtime/Json.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// One quotation tied to a page and, where possible, to one distilled block of it. The
// inspector outlines the quoted element with `blockID` and `quote`.
struct VerifiedDOMCitation {
    std::optional<std::string> tabID; // canonical upper-case UUID; absent for single-page briefs
    std::string tabTitle;
    std::optional<std::string> blockID; // absent when no block matched, and for table rows
    std::string quote;
    bool isVerifiedVerbatim = false;

    bool operator==(const VerifiedDOMCitation&) const = default;

    // Identity for lists: tab (or "active"), "-", then the block id or the quote's first 16
    // characters.
    std::string id() const;
};

template <> struct std::hash<VerifiedDOMCitation> {
    std::size_t operator()(const VerifiedDOMCitation& citation) const noexcept;
};

// The brief of one page: written by the on-device model and checked against the page, or
// extracted deterministically from it.
struct VerifiedPageBrief {
    std::string headline;
    std::vector<std::string> takeaways; // at most three
    std::vector<VerifiedDOMCitation> citations;
    BMGenerativeUIPlan uiPlan;
    std::int64_t neutralizedPromptInjections = 0;
    bool usedOnDeviceModel = false; // true only when headline and takeaways are model text

    bool operator==(const VerifiedPageBrief&) const = default;
};

void to_json(Json& j, const VerifiedDOMCitation& citation);
void from_json(const Json& j, VerifiedDOMCitation& citation);
void to_json(Json& j, const VerifiedPageBrief& brief);
void from_json(const Json& j, VerifiedPageBrief& brief);
