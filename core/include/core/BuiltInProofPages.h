#pragma once

#include <array>
#include <string>
#include <string_view>

// The pages that ship inside the program under the "bm://" scheme: a welcome page and three
// sample documents that let a user try the brief, table export, two-tab comparison and paste
// shield without any network. They are also the input of the command-line self-check, so the
// facts they state (amounts, day counts, tables, the hidden tampering) are relied upon.
namespace BuiltInProofPages {

struct Page {
    std::string title; // plain text, as shown in the tab strip
    std::string html;  // a complete UTF-8 document
};

// Every page name, welcome first. A tab shows "bm://" followed by one of these.
inline constexpr std::array<std::string_view, 4> names{"welcome", "demo-contract", "demo-revised",
                                                       "demo-portal"};

// The page for `name`, compared after lower-casing; any name that is not one of the three
// samples ("welcome", "", a typo) gives the welcome page. The pages are built once, on first
// use, and live for the whole process, so the reference stays valid. Safe from any thread.
const Page& page(std::string_view name);

} // namespace BuiltInProofPages
