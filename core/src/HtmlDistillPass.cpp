/*
 * Runs a reduced form of HTML tree construction over the token stream and collects a title, text
 * blocks and tables from what is visible while elements are pushed and popped. process drives the
 * tokenizer and switches it into foreign, raw-text or plaintext reading as elements open. startTag
 * and endTag decide which open elements a tag closes, using per-name and per-category index stacks
 * kept beside m_stack, so each check reads one topmost entry. push assigns roles and counts hidden
 * and removed depth, and pop undoes this and finishes the role. Elements that closeOutOfOrder
 * marks dead stay in m_stack but leave the name stacks.
 */
#include "HtmlDistillPass.h"

#include "HtmlElementRules.h"
#include "HtmlFragmentText.h"

#include <algorithm>
#include <unicode/utf8.h>
#include <utility>

using namespace HtmlElementRules;

namespace {

// The index stacks kept beside the stack of open elements, so that every "is there an X
// above the nearest Y" question of tree construction is answered without walking the stack.
enum Tracked : int {
    tSpecial,
    tScope,
    tButton,
    tListRoot,
    tTableBoundary,
    tHeading,
    tListItemStop,
    tForeignRoot,
    tCell,
    tSection,
    // tTrackedCount is the number of stacks and sizes m_byCategory. Each value is also a bit in a
    // uint16_t mask, so at most 16 stacks fit.
    tTrackedCount,
};

// Returns the mask of stacks an element joins: one bit for each category it has, plus tCell for an
// HTML td or th and tSection for an HTML tbody, thead or tfoot. A foreign td is never a cell.
std::uint16_t trackedStacks(std::string_view name, std::uint32_t categories, bool foreign) {
    std::uint16_t tracked = 0;
    auto mark = [&](bool condition, Tracked which) {
        if (condition) {
            tracked = static_cast<std::uint16_t>(tracked | (1u << which));
        }
    };
    mark(categories & special, tSpecial);
    mark(categories & scopeBoundary, tScope);
    mark(categories & buttonBoundary, tButton);
    mark(categories & listRoot, tListRoot);
    mark(categories & tableBoundary, tTableBoundary);
    mark(categories & heading, tHeading);
    mark(categories & listItemStop, tListItemStop);
    mark(categories & foreignRoot, tForeignRoot);
    mark(!foreign && (name == "td" || name == "th"), tCell);
    mark(!foreign && (name == "tbody" || name == "thead" || name == "tfoot"), tSection);
    return tracked;
}

// Only `text` is folded, and only in ASCII, so `lower` must already hold no capitals.
bool equalsIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != lower[i]) {
            return false;
        }
    }
    return true;
}

// Skips ICU-\s white space starting at `at`.
std::size_t skipSpace(std::string_view text, std::size_t at) {
    while (at < text.size()) {
        int32_t i = static_cast<int32_t>(at);
        UChar32 c = 0;
        U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()),
                c);
        // The scan stops on an ill-formed byte (negative c) as well as on a non-space.
        if (c < 0 || !HtmlFragmentText::isSpace(static_cast<char32_t>(c))) {
            break;
        }
        at = static_cast<std::size_t>(i);
    }
    return at;
}

// Whether the lower-cased style text holds "property\s*:\s*value".
bool declares(std::string_view style, std::string_view property, std::string_view value) {
    // Each occurrence of the property name is tried in turn. "display : none" matches because
    // spaces around the colon are skipped, and "none !important" also matches because the value is
    // compared only over its own length.
    for (std::size_t at = style.find(property); at != std::string_view::npos;
         at = style.find(property, at + 1)) {
        std::size_t pos = skipSpace(style, at + property.size());
        if (pos >= style.size() || style[pos] != ':') {
            continue;
        }
        pos = skipSpace(style, pos + 1);
        if (style.compare(pos, value.size(), value) == 0) {
            return true;
        }
    }
    return false;
}

// The style is lower-cased first, so "Display:None" hides as well.
bool styleHides(std::string_view value) {
    std::string lower(value);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return declares(lower, "display", "none") || declares(lower, "visibility", "hidden");
}

} // namespace

// A pass is used once: it is built over the HTML, processed, and then its result is moved out.
SourceDistillation HtmlDistillPass::run(std::string_view html) {
    HtmlDistillPass pass(html);
    pass.process();
    return std::move(pass.m_result);
}

void HtmlDistillPass::process() {
    m_byCategory.resize(tTrackedCount);
    HtmlToken token;
    while (true) {
        // Before each token the tokenizer is told whether a foreign island is open, because the
        // open elements can change with every tag.
        m_tokenizer.setForeignContent(topmost(tForeignRoot) >= 0);
        m_tokenizer.next(token);
        switch (token.kind) {
        case HtmlToken::Kind::text:
            text(token.text);
            continue;
        case HtmlToken::Kind::startTag:
            // A tag's start offset goes to m_at, the position that every pop caused by this tag
            // uses. tagBoundary runs for tags and markup, but not for text, before any stack
            // change.
            m_at = token.begin;
            tagBoundary();
            startTag(token);
            continue;
        case HtmlToken::Kind::endTag:
            m_at = token.begin;
            tagBoundary();
            endTag(token);
            continue;
        case HtmlToken::Kind::markup:
            tagBoundary();
            continue;
        case HtmlToken::Kind::endOfFile:
            break;
        }
        break;
    }
    // Whatever is still open ends with the page.
    popThrough(0, m_html.size());

    // When no title was collected, the title is "Document".
    m_result.title = m_titleText.value_or("Document");
    // Tables finish innermost first; they are listed in the order they start.
    std::stable_sort(m_finishedTables.begin(), m_finishedTables.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // For example, table 2 nested inside table 1 finishes first but, sorted by its number, is
    // listed after it.
    for (auto& [number, table] : m_finishedTables) {
        m_result.tables.push_back(std::move(table));
    }
}

// An element hides its content if it has a hidden attribute, a style with display:none or
// visibility:hidden, or a class or id in which HtmlFragmentText::containsWord finds "hidden".
// Attribute names compare without case.
bool HtmlDistillPass::hides(const HtmlToken& token) const {
    for (const HtmlAttribute& attribute : token.attributes) {
        if (equalsIgnoringCase(attribute.name, "hidden")) {
            return true;
        }
        if (equalsIgnoringCase(attribute.name, "style") && styleHides(attribute.value)) {
            return true;
        }
        if ((equalsIgnoringCase(attribute.name, "class") ||
             equalsIgnoringCase(attribute.name, "id")) &&
            HtmlFragmentText::containsWord(attribute.value, "hidden")) {
            return true;
        }
    }
    return false;
}

// Returns the m_stack index of the topmost live element with this name, or -1. Indexes grow toward
// the top, so comparing two results shows which element opened later.
int HtmlDistillPass::topmostNamed(const std::string& name) const {
    auto it = m_byName.find(name);
    return (it == m_byName.end() || it->second.empty()) ? -1 : it->second.back();
}

int HtmlDistillPass::topmost(int categoryIndex) const {
    const std::vector<int>& stack = m_byCategory[static_cast<std::size_t>(categoryIndex)];
    return stack.empty() ? -1 : stack.back();
}

// html, head and body are never pushed, so page content sits directly at the base of the stack.
// Inside foreign content, only a breaksOutOfForeign tag, or a font carrying color, face or size,
// leaves the island; any other tag is pushed as a foreign element.
void HtmlDistillPass::startTag(const HtmlToken& token) {
    const std::string& name = token.name;
    if (name == "html" || name == "head" || name == "body") {
        return;
    }
    if (topmost(tForeignRoot) >= 0) {
        bool breaksOut = (categories(name) & breaksOutOfForeign) != 0;
        if (name == "font") {
            for (const HtmlAttribute& attribute : token.attributes) {
                breaksOut = breaksOut || equalsIgnoringCase(attribute.name, "color") ||
                            equalsIgnoringCase(attribute.name, "face") ||
                            equalsIgnoringCase(attribute.name, "size");
            }
        }
        if (!breaksOut) {
            if (!token.selfClosing) { // a self-closed foreign element is empty
                push(name, foreignCategories(name), true, &token);
            }
            return;
        }
        // An HTML element ends the SVG or MathML island it appears in.
        popThrough(m_byCategory[tForeignRoot].front(), m_at);
    }
    startHtmlTag(token, categories(name));
}

// Applies the implied closes a browser would before pushing: a table directly in a table, an open
// li, dd or dt, a button inside a button, an open paragraph, and a heading directly on a heading.
// Void elements and self-closed foreign roots are never pushed.
void HtmlDistillPass::startHtmlTag(const HtmlToken& token, std::uint32_t cats) {
    const std::string& name = token.name;
    if ((cats & tablePart) != 0) {
        startTablePart(token);
        return;
    }
    if (name == "table") {
        // A table directly inside a table (not inside one of its cells) ends the first.
        int table = topmostNamed("table");
        // The outer table closes only if no cell and no caption opened after it. With a table at 2
        // and a td at 5, topmost(tCell) is 5, which is not below 2, so the new table nests inside
        // the cell.
        if (table >= 0 && topmost(tCell) < table && topmostNamed("caption") < table) {
            popThrough(table, m_at);
        }
    }
    if (name == "li") {
        int item = topmostNamed("li");
        // An open li closes only if no list-item stop, dd or dt opened after it. With an li at 3
        // and a stop at 5, 3 is not above 5, so the new li nests.
        int stop = std::max({topmost(tListItemStop), topmostNamed("dd"), topmostNamed("dt")});
        if (item >= 0 && item > stop) {
            popThrough(item, m_at);
        }
    } else if (name == "dd" || name == "dt") {
        int item = std::max(topmostNamed("dd"), topmostNamed("dt"));
        int stop = std::max(topmost(tListItemStop), topmostNamed("li"));
        if (item >= 0 && item > stop) {
            popThrough(item, m_at);
        }
    } else if (name == "button") {
        int button = topmostNamed("button");
        // A scope boundary opened after the open button keeps that button open.
        if (button >= 0 && button > topmost(tScope)) {
            popThrough(button, m_at);
        }
    }
    if ((cats & closesParagraph) != 0) {
        closeParagraph(m_at);
    }
    if ((cats & heading) != 0 && !m_stack.empty() && (m_stack.back().categories & heading) != 0) {
        pop(m_at); // a heading cannot hold another heading
    }
    if ((cats & voidElement) != 0) {
        return; // no content, so it hides and holds nothing
    }
    if ((cats & foreignRoot) != 0) {
        if (!token.selfClosing) {
            push(name, foreignCategories(name), true, &token);
        }
        return;
    }
    push(name, cats, false, &token);
    // After these elements are pushed, the tokenizer is switched so that their content is read as
    // text rather than as tags.
    if (name == "plaintext") {
        m_tokenizer.enterPlaintext();
    } else if ((cats & rawText) != 0) {
        m_tokenizer.enterRawText(name);
    }
}

// Acts only when the nearest table is also the topmost table boundary, and returns false when the
// tag is ignored. caption, colgroup and row groups clear everything above the table. A tr clears
// up to the open row group or the table.
bool HtmlDistillPass::startTablePart(const HtmlToken& token) {
    const std::string& name = token.name;
    int table = topmostNamed("table");
    if (table < 0 || topmost(tTableBoundary) != table) {
        return false; // table parts outside a table are ignored, as a browser does
    }
    if (name == "caption" || name == "colgroup" || name == "tbody" || name == "thead" ||
        name == "tfoot") {
        // popThrough(table + 1) leaves the table on top. With a table at 4, a tbody at 5 and a tr
        // at 6, it pops 6 and then 5.
        popThrough(table + 1, m_at);
        push(name, categories(name), false, &token);
        return true;
    }
    auto clearToBody = [&] {
        int section = topmost(tSection);
        popThrough((section > table ? section : table) + 1, m_at);
    };
    if (name == "tr") {
        clearToBody();
        push(name, categories(name), false, &token);
        return true;
    }
    // td or th
    int cell = topmost(tCell);
    if (cell > table) {
        popThrough(cell, m_at);
    }
    int row = topmostNamed("tr");
    if (row > table) {
        popThrough(row + 1, m_at);
    } else {
        clearToBody();
        push("tr", categories("tr"), false, nullptr); // the row a browser implies
    }
    push(name, categories(name), false, &token);
    return true;
}

// Inside a foreign island, an end tag closes the nearest element of that name within the island.
// Otherwise each name follows its own scope rule: the named element closes only if no relevant
// boundary opened after it.
void HtmlDistillPass::endTag(const HtmlToken& token) {
    const std::string& name = token.name;
    if (name == "html" || name == "body" || name == "head" || name == "br") {
        return;
    }
    if (topmost(tForeignRoot) >= 0) {
        int index = topmostNamed(name);
        // front() is at least 0, so a -1 index never passes, and a name found only outside the
        // island falls through to the HTML rules.
        if (index >= m_byCategory[tForeignRoot].front()) {
            popThrough(index, m_at);
            return;
        }
    }
    const std::uint32_t cats = categories(name);
    const int index = topmostNamed(name);
    // A heading end tag goes on even when no element of that exact name is open, because any
    // heading end tag closes any open heading.
    if (index < 0 && (cats & heading) == 0) {
        return; // nothing of that name is open
    }
    const int scope = topmost(tScope);
    if (name == "p") {
        if (index > std::max(scope, topmost(tButton))) {
            popThrough(index, m_at);
        }
    } else if (name == "li") {
        if (index > std::max(scope, topmost(tListRoot))) {
            popThrough(index, m_at);
        }
    } else if (name == "dd" || name == "dt") {
        if (index > scope) {
            popThrough(index, m_at);
        }
    } else if ((cats & heading) != 0) {
        // Any heading end tag closes the open heading, whatever its level.
        int open = topmost(tHeading);
        if (open >= 0 && open > scope) {
            popThrough(open, m_at);
        }
    } else if (name == "noscript") {
        // Browsers read noscript content as text up to its end tag, so that end tag always
        // ends it; otherwise one unclosed element inside would hide the rest of the page.
        popThrough(index, m_at);
    } else if (name == "table") {
        popThrough(index, m_at);
    } else if ((cats & tablePart) != 0) {
        if (index > topmost(tTableBoundary)) {
            popThrough(index, m_at);
        }
    } else if ((cats & scopedEnd) != 0) {
        if (index >= scope) {
            popThrough(index, m_at);
        }
    } else if ((cats & formatting) != 0) {
        // A scope boundary opened after the formatting element leaves it open. A special element
        // opened after it sends it to closeOutOfOrder instead of popping everything above it.
        if (scope > index) {
            return;
        }
        if (topmost(tSpecial) > index) {
            closeOutOfOrder(index, m_at);
        } else {
            popThrough(index, m_at);
        }
    } else if (topmost(tSpecial) <= index) {
        popThrough(index, m_at);
    }
}

void HtmlDistillPass::closeParagraph(std::size_t at) {
    int paragraph = topmostNamed("p");
    // An open p closes unless a scope boundary or a button opened after it.
    if (paragraph >= 0 && paragraph > std::max(topmost(tScope), topmost(tButton))) {
        popThrough(paragraph, at);
    }
}

void HtmlDistillPass::push(std::string_view name, std::uint32_t cats, bool foreign,
                           const HtmlToken* token) {
    const int index = static_cast<int>(m_stack.size());
    OpenElement element;
    element.name = std::string(name);
    element.categories = cats;
    element.foreign = foreign;
    element.tracked = trackedStacks(name, cats, foreign);
    element.hides = token != nullptr && hides(*token);
    element.removes = (cats & removed) != 0;

    // Roles go only to visible HTML elements. The title role below checks hidden depth and the
    // element's own hiding, but not removed depth.
    const bool visible = m_hiddenDepth == 0 && m_removedDepth == 0 && !element.hides;
    if (visible && !foreign) {
        // True when the latest TableBuild belongs to the nearest open table, so rows and captions
        // of a table that got no build never attach to an outer one.
        auto ownTable = [&] {
            return !m_tables.empty() && m_tables.back().element == topmostNamed("table");
        };
        // One block is collected at a time; block elements opened inside it get no role of their
        // own.
        if ((cats & block) != 0 && !m_blockOpen) {
            element.role = Role::block;
            m_blockOpen = true;
            m_blockTag = element.name;
            m_blockText.clear();
        } else if (name == "table") {
            element.role = Role::table;
            // Tables are numbered in start order through ++m_tableCount, the key that process
            // sorts by.
            m_tables.push_back(TableBuild{index, ++m_tableCount, {}, {}, {}});
        } else if (name == "tr" && ownTable()) {
            element.role = Role::row;
            m_rows.push_back(RowBuild{index, {}, {}});
        } else if ((name == "td" || name == "th") && !m_rows.empty() &&
                   m_rows.back().element == topmostNamed("tr")) {
            element.role = Role::cell;
            m_cells.push_back(CellBuild{name == "th", {}});
        } else if (name == "caption" && ownTable() && !m_tables.back().caption) {
            element.role = Role::caption;
            m_captions.emplace_back();
        }
    }
    if (name == "title" && !foreign && !m_titleOpen && !m_titleText && m_hiddenDepth == 0 &&
        !element.hides) {
        element.role = Role::title;
        m_titleOpen = true;
        m_titleBuffer.clear();
    }

    // m_hiddenStart is the token's end, where the outermost hidden region's content begins; nested
    // hiding only raises the depth.
    if (element.hides) {
        if (m_hiddenDepth == 0) {
            m_hiddenStart = token->end;
        }
        ++m_hiddenDepth;
    }
    if (element.removes) {
        ++m_removedDepth;
    }
    // The index goes onto its name stack and each tracked category stack; pop removes them in
    // reverse order.
    m_byName[element.name].push_back(index);
    for (int which = 0; which < tTrackedCount; ++which) {
        if ((element.tracked & (1u << which)) != 0) {
            m_byCategory[static_cast<std::size_t>(which)].push_back(index);
        }
    }
    m_stack.push_back(std::move(element));
}

// Dead elements were already taken off their name stack and the depth counts by closeOutOfOrder,
// so only live ones are undone here. When hidden depth returns to zero, the hidden region ends at
// `at`; the element's role is finished last.
void HtmlDistillPass::pop(std::size_t at) {
    OpenElement element = std::move(m_stack.back());
    m_stack.pop_back();
    if (!element.dead) {
        m_byName[element.name].pop_back();
        for (int which = 0; which < tTrackedCount; ++which) {
            if ((element.tracked & (1u << which)) != 0) {
                m_byCategory[static_cast<std::size_t>(which)].pop_back();
            }
        }
        if (element.removes) {
            --m_removedDepth;
        }
        if (element.hides && --m_hiddenDepth == 0) {
            endHiddenRegion(at);
        }
        finishRole(element);
    }
    // Keep a live element on top, so "the current node" is always the top of the stack.
    while (!m_stack.empty() && m_stack.back().dead) {
        m_stack.pop_back();
    }
}

// Pops until only `index` elements remain, so the element at `index` itself is popped;
// popThrough(0, ...) empties the stack. One pop can remove several entries when dead elements lie
// beneath.
void HtmlDistillPass::popThrough(int index, std::size_t at) {
    while (static_cast<int>(m_stack.size()) > index && !m_stack.empty()) {
        pop(at);
    }
}

// A formatting element closed while a block opened inside it is still open: the formatting
// ends here, the block goes on (what a browser's adoption of misnested tags amounts to).
void HtmlDistillPass::closeOutOfOrder(int index, std::size_t at) {
    // An element that has a tracked category or a role is popped together with everything above
    // it. Otherwise it stays in m_stack marked dead and leaves only its name stack and the depth
    // counts; because it has no tracked bits, the category stacks stay intact.
    OpenElement& element = m_stack[static_cast<std::size_t>(index)];
    if (element.tracked != 0 || element.role != Role::none) {
        popThrough(index, at);
        return;
    }
    element.dead = true;
    m_byName[element.name].pop_back();
    if (element.removes) {
        --m_removedDepth;
    }
    if (element.hides && --m_hiddenDepth == 0) {
        endHiddenRegion(at);
    }
}

// Returns the m_stack index of the innermost open td or th, or -1.
int HtmlDistillPass::topmostCell() const {
    return topmost(tCell);
}
