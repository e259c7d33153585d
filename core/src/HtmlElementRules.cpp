/*
 * Builds, on first use, a table from lower-cased HTML element names to sets of category bits, and
 * looks names up in it; elements inside SVG or MathML are answered by name without the table. Each
 * add ORs its bits into every listed name, so a name gathers the bits of every list it is in, and
 * a name in no list gets 0. The listItemStop bits are set right after the special list and before
 * any other, so they follow from that list alone.
 */
#include "HtmlElementRules.h"

#include <initializer_list>
#include <string>
#include <unordered_map>

namespace HtmlElementRules {

namespace {

using Table = std::unordered_map<std::string_view, std::uint32_t>;

// OR, not assignment, keeps the bits a name already has from earlier lists; operator[] inserts a
// zero entry the first time a name is seen.
void add(Table& table, std::initializer_list<std::string_view> names, std::uint32_t bits) {
    for (std::string_view name : names) {
        table[name] |= bits;
    }
}

Table buildTable() {
    Table t;
    add(t, {"address", "applet",     "area",     "article",    "aside",     "base",     "basefont",
            "bgsound", "blockquote", "body",     "br",         "button",    "caption",  "center",
            "col",     "colgroup",   "dd",       "details",    "dir",       "div",      "dl",
            "dt",      "embed",      "fieldset", "figcaption", "figure",    "footer",   "form",
            "frame",   "frameset",   "h1",       "h2",         "h3",        "h4",       "h5",
            "h6",      "head",       "header",   "hgroup",     "hr",        "html",     "iframe",
            "img",     "input",      "keygen",   "li",         "link",      "listing",  "main",
            "marquee", "menu",       "meta",     "nav",        "noembed",   "noframes", "noscript",
            "object",  "ol",         "p",        "param",      "plaintext", "pre",      "script",
            "search",  "section",    "select",   "source",     "style",     "summary",  "table",
            "tbody",   "td",         "template", "textarea",   "tfoot",     "th",       "thead",
            "title",   "tr",         "track",    "ul",         "wbr",       "xmp"},
        special);
    // At this point the table holds only the special names, so each special element except these
    // six gets listItemStop. Names added later, such as "dialog" or "image", never get it.
    for (auto& [name, bits] : t) {
        if (name != "address" && name != "div" && name != "p" && name != "li" && name != "dd" &&
            name != "dt") {
            bits |= listItemStop;
        }
    }
    // These stop every "in scope" search. The next lines add the extra stops of the narrower
    // scopes: button scope, list item scope and table scope.
    add(t, {"applet", "caption", "html", "table", "td", "th", "marquee", "object", "template"},
        scopeBoundary);
    add(t, {"button"}, buttonBoundary);
    add(t, {"ol", "ul"}, listRoot);
    add(t, {"html", "table", "template"}, tableBoundary);
    add(t, {"h1", "h2", "h3", "h4", "h5", "h6"}, heading);
    add(t,
        {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small", "strike", "strong", "tt",
         "u"},
        formatting);
    add(t, {"address", "article", "aside",     "blockquote", "center",     "details", "dialog",
            "dir",     "div",     "dl",        "fieldset",   "figcaption", "figure",  "footer",
            "header",  "hgroup",  "main",      "menu",       "nav",        "ol",      "p",
            "search",  "section", "summary",   "ul",         "h1",         "h2",      "h3",
            "h4",      "h5",      "h6",        "pre",        "listing",    "form",    "li",
            "dd",      "dt",      "plaintext", "table",      "hr",         "xmp"},
        closesParagraph);
    add(t,
        {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "image",
         "input", "keygen", "link", "meta", "param", "source", "track", "wbr"},
        voidElement);
    // The content of these elements is read as text up to their own end tag, so markup inside a
    // script or a title is never taken for tags.
    add(t, {"script", "style", "title", "textarea", "xmp", "iframe", "noembed", "noframes"},
        rawText);
    // Only these six names start a readable block: h4 to h6 are headings but carry no block bit.
    add(t, {"h1", "h2", "h3", "p", "li", "blockquote"}, block);
    add(t, {"script", "style", "noscript", "svg"}, removed);
    add(t, {"address", "article", "aside",  "blockquote", "button",   "center",     "details",
            "dialog",  "dir",     "div",    "dl",         "fieldset", "figcaption", "figure",
            "footer",  "form",    "header", "hgroup",     "listing",  "main",       "menu",
            "nav",     "ol",      "pre",    "search",     "section",  "summary",    "ul",
            "applet",  "marquee", "object"},
        scopedEnd);
    add(t, {"caption", "colgroup", "tbody", "thead", "tfoot", "tr", "td", "th"}, tablePart);
    add(t, {"b",      "big",  "blockquote", "body",  "br",   "center", "code",    "dd",   "div",
            "dl",     "dt",   "em",         "embed", "h1",   "h2",     "h3",      "h4",   "h5",
            "h6",     "head", "hr",         "i",     "img",  "li",     "listing", "menu", "meta",
            "nobr",   "ol",   "p",          "pre",   "ruby", "s",      "small",   "span", "strong",
            "strike", "sub",  "sup",        "table", "tt",   "u",      "ul",      "var"},
        breaksOutOfForeign);
    add(t, {"svg", "math"}, foreignRoot);
    return t;
}

} // namespace

// A function-local static is initialized once, even when the first calls come from several threads
// at once. Keys are views of string literals, so they stay valid for the program's lifetime.
// Matching is exact, so "DIV" gets 0 unless the caller lower-cases it first.
std::uint32_t categories(std::string_view name) {
    static const Table table = buildTable();
    auto it = table.find(name);
    return it == table.end() ? 0u : it->second;
}

// Foreign elements never consult the HTML table: a "p" or "table" inside SVG gets 0 here, not the
// HTML categories.
std::uint32_t foreignCategories(std::string_view name) {
    // SVG's foreignObject, desc and title are integration points: they bound scope searches.
    if (name == "foreignobject" || name == "desc" || name == "title" || name == "mi" ||
        name == "mo" || name == "mn" || name == "ms" || name == "mtext" ||
        name == "annotation-xml") {
        // Integration points stop scope and end-tag searches like special HTML elements, so a
        // search that starts inside them does not reach past them.
        return special | listItemStop | scopeBoundary;
    }
    // svg also carries removed, so its content is kept out of page text, as it is for svg in the
    // HTML table.
    if (name == "svg") {
        return foreignRoot | removed;
    }
    if (name == "math") {
        return foreignRoot;
    }
    return 0u;
}

} // namespace HtmlElementRules
