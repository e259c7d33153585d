#pragma once

#include <cstdint>
#include <string_view>

// What HTML's tree construction knows about an element name, reduced to what the source
// distiller needs to end every element where a browser would end it.
namespace HtmlElementRules {

enum Category : std::uint32_t {
    special = 1u << 0,         // stops the search of an unmatched end tag
    scopeBoundary = 1u << 1,   // ends "in scope" searches (applet, caption, table, td, …)
    buttonBoundary = 1u << 2,  // button: also ends "in button scope" searches
    listRoot = 1u << 3,        // ol, ul: also end "in list item scope" searches
    tableBoundary = 1u << 4,   // table, template: end "in table scope" searches
    heading = 1u << 5,         // h1 … h6
    formatting = 1u << 6,      // a, b, i, …: closed out of order without closing blocks
    closesParagraph = 1u << 7, // its start tag ends an open p
    voidElement = 1u << 8,     // never has content or an end tag
    rawText = 1u << 9,         // content is text up to the matching end tag
    block = 1u << 10,          // a readable block of the distiller (h1, h2, h3, p, li, blockquote)
    removed = 1u << 11,        // content is not page text (script, style, noscript, svg)
    scopedEnd = 1u << 12,      // end tag closes the element when it is in scope
    tablePart = 1u << 13,      // caption, colgroup, tbody, thead, tfoot, tr, td, th
    listItemStop = 1u << 14,   // special, but not address, div, p, li, dd or dt
    breaksOutOfForeign = 1u << 15,
    foreignRoot = 1u << 16, // svg, math
};

// Categories of an HTML element by its lower-cased name.
std::uint32_t categories(std::string_view name);

// Categories of an element inside SVG or MathML content.
std::uint32_t foreignCategories(std::string_view name);

} // namespace HtmlElementRules
