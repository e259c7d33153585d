#pragma once

#include "HtmlTokenizer.h"
#include "core/PageDistillSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// What the source path of the distiller reads out of a page's HTML.
struct SourceDistillation {
    std::string title; // "Document" when the page has no title element
    std::vector<DistilledDOMBlock> blocks;
    std::vector<ExtractedWebTable> tables;
    std::int64_t neutralizedPromptInjections = 0;
};

// One pass over a page's source that finds its title, readable blocks, tables and hidden
// elements.
//
// The page is tokenized once and every element is ended where a browser's HTML parser would
// end it, using an explicit stack of open elements. All stack searches are answered from
// per-name and per-category index stacks, so each token costs constant time plus the elements
// it closes: the pass is linear in the size of the page even on deeply nested markup that is
// never closed.
//
// On well-formed markup the result equals reading the page with the distiller's documented
// patterns; where those patterns misread markup the pass gives what the page shows:
//  - elements are matched by their exact name (<pre> is not a paragraph, <link> not an item);
//  - a void element (<input type="hidden">) has no content and hides nothing;
//  - an element is hidden by its `hidden` attribute, a hiding inline style (display: none,
//    visibility: hidden) or the word "hidden" in its class or id, never by that word inside
//    another attribute's value;
//  - an element left open ends where an HTML parser ends it;
//  - comments and the content of scripts and styles are never read as markup;
//  - nested elements of the same name nest (an item of a nested list stays inside its outer
//    item, a nested table is a table of its own).
class HtmlDistillPass {
public:
    static SourceDistillation run(std::string_view html);

private:
    explicit HtmlDistillPass(std::string_view html) : m_html(html), m_tokenizer(html) {}

    enum class Role : std::uint8_t { none, block, table, row, cell, caption, title };

    struct OpenElement {
        std::string name;
        std::uint32_t categories = 0;
        std::uint16_t tracked = 0; // which index stacks hold this element
        bool foreign = false;
        bool dead = false; // closed out of order (a formatting element); popped later
        bool hides = false;
        bool removes = false;
        Role role = Role::none;
    };

    struct TableBuild {
        int element = 0; // stack index of the table element
        int number = 0;
        std::optional<std::string> caption;
        std::vector<std::string> headers;
        std::vector<std::vector<std::string>> rows;
    };
    struct RowBuild {
        int element = 0;
        std::vector<std::string> headerCells;
        std::vector<std::string> dataCells;
    };
    struct CellBuild {
        bool header = false;
        std::string text;
    };

    void process();
    void startTag(const HtmlToken& token);
    void startHtmlTag(const HtmlToken& token, std::uint32_t categories);
    bool startTablePart(const HtmlToken& token);
    void endTag(const HtmlToken& token);
    void text(std::string_view text);
    void tagBoundary();
    bool cellCollects() const;

    void push(std::string_view name, std::uint32_t categories, bool foreign,
              const HtmlToken* token);
    void pop(std::size_t at);
    void popThrough(int index, std::size_t at);
    void popUntilTop(std::uint32_t categoryMask, std::size_t at);
    void closeOutOfOrder(int index, std::size_t at);
    void closeParagraph(std::size_t at);
    void finishRole(OpenElement& element);
    void endHiddenRegion(std::size_t at);

    int topmostNamed(const std::string& name) const;
    int topmost(int categoryIndex) const;
    int topmostCell() const;
    bool hides(const HtmlToken& token) const;

    std::string_view m_html;
    HtmlTokenizer m_tokenizer;
    std::size_t m_at = 0; // where the token being handled begins

    std::vector<OpenElement> m_stack;
    std::unordered_map<std::string, std::vector<int>> m_byName;
    std::vector<std::vector<int>> m_byCategory;

    int m_hiddenDepth = 0;
    std::size_t m_hiddenStart = 0;
    int m_removedDepth = 0;

    bool m_blockOpen = false;
    std::string m_blockTag;
    std::string m_blockText;
    std::vector<TableBuild> m_tables;
    std::vector<RowBuild> m_rows;
    std::vector<CellBuild> m_cells;
    std::vector<std::string> m_captions;
    int m_tableCount = 0;
    bool m_titleOpen = false;
    std::optional<std::string> m_titleText;
    std::string m_titleBuffer;

    SourceDistillation m_result;
    std::vector<std::pair<int, ExtractedWebTable>> m_finishedTables;
};
