#pragma once

#include "runtime/Json.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One readable text block of a page.
struct DistilledDOMBlock {
    // For pages distilled in the web view, the identifier the page script wrote into the
    // element's data-k0 attribute (the highlight script finds the element by it); for pages
    // distilled from source, "bm-b-" and the block's 0-based number among the kept blocks.
    std::string blockID;
    std::string tag;  // element name, e.g. "h1", "p", "li"
    std::string text; // sanitised and trimmed; never empty in a snapshot

    bool operator==(const DistilledDOMBlock&) const = default;
};

// One data table of a page.
struct ExtractedWebTable {
    std::string id;    // "tbl-" and a 1-based number
    std::string title; // caption or other title; may be empty
    std::vector<std::string> headers;
    std::vector<std::vector<std::string>> rows; // rows may differ in length

    bool operator==(const ExtractedWebTable&) const = default;
};

// The distilled page. Immutable once made: a tab replaces it as a whole.
struct PageDistillSnapshot {
    std::string urlString; // as the browser shows it ("bm://…" for built-in pages)
    std::string title;
    std::string host; // "local" when urlString has no host or is not a URL
    BMTime capturedAt;
    std::vector<DistilledDOMBlock> blocks;
    std::string cleanText;
    std::vector<ExtractedWebTable> tables;
    std::vector<double> detectedDollarAmounts;
    std::vector<std::string> detectedDeadlines;
    std::int64_t neutralizedPromptInjections = 0; // shown as "hidden page tampering"
    std::int64_t wordCount = 0;

    bool operator==(const PageDistillSnapshot&) const = default;

    // The snapshot of a page that has not been distilled: no content, captured now.
    static PageDistillSnapshot empty(std::string_view urlString, std::string_view title);

    // The host of `urlString`, or "local" when it does not parse or has no host.
    static std::string hostOf(std::string_view urlString);
};

void to_json(Json& j, const DistilledDOMBlock& block);
void from_json(const Json& j, DistilledDOMBlock& block);
void to_json(Json& j, const ExtractedWebTable& table);
void from_json(const Json& j, ExtractedWebTable& table);
void to_json(Json& j, const PageDistillSnapshot& snapshot);
void from_json(const Json& j, PageDistillSnapshot& snapshot);
