#pragma once

#include "core/PageDistillSnapshot.h"
#include "runtime/Json.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Turns a page into a PageDistillSnapshot: readable blocks, tables, clean text, dollar amounts,
// deadline phrases, a word count and the count of neutralised hidden page tampering.
//
// Two entry paths give the same snapshot shape: the live path distils the JSON that the
// page-side extraction script returns from inside a loaded page; the source path reads raw
// HTML (built-in pages, the command line, the self-check). Every operation is a pure function
// of its arguments apart from reading the clock for capturedAt, never fails, and may run on
// any thread.
namespace DOMDistiller {

// The decoded result of the page-side extraction script. All five keys are required.
struct RawJSExtraction {
    struct JSBlock {
        std::string blockID; // the value the script wrote into the element's data-k0
        std::string tag;
        std::string text;
    };
    struct JSTable {
        std::string title;
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
    };

    std::string title;
    std::string url; // may be empty
    std::string hiddenSuspiciousText;
    std::vector<JSBlock> blocks;
    std::vector<JSTable> tables;
};

void from_json(const Json& j, RawJSExtraction::JSBlock& block);
void from_json(const Json& j, RawJSExtraction::JSTable& table);
void from_json(const Json& j, RawJSExtraction& extraction);

// The page-side extraction script: an expression whose value is the JSON text of a
// RawJSExtraction. It tags every reported block element with its blockID in data-k0.
std::string extractionScript();

// The live path. JSON that does not decode into a RawJSExtraction (not JSON, a key missing, a
// wrong type) gives the empty snapshot titled "New Tab" for `urlString`.
PageDistillSnapshot distillJSON(std::string_view json, std::string_view urlString);

// The source path: one linear pass over the page's HTML, whatever its markup.
PageDistillSnapshot distill(std::string_view html, std::string_view urlString);

// A script that outlines, in the page, the element a citation came from: the element whose
// data-k0 equals `blockID`, or else the first block whose visible text contains `quote` (at
// least 8 characters; only its first 80 are used). Its value is true when an element was
// highlighted. Every value in it is written as a JSON string literal, so no identifier or
// quote can break out of its string.
std::string highlightScript(const std::optional<std::string>& blockID, std::string_view quote);

} // namespace DOMDistiller
