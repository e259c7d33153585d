// What the source pass collects while it reads: the text of blocks, cells, captions and the
// title, and what each element leaves behind when it ends.
#include "HtmlDistillPass.h"
#include "HtmlFragmentText.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <algorithm>
#include <utility>

// Text belongs to the innermost cell unless a table nested in that cell is open: that
// table's own text (its caption, stray text) is not part of the outer cell.
bool HtmlDistillPass::cellCollects() const {
    return !m_cells.empty() && topmostCell() > topmostNamed("table");
}

void HtmlDistillPass::text(std::string_view text) {
    if (m_titleOpen) {
        m_titleBuffer += text;
    }
    if (m_hiddenDepth > 0 || m_removedDepth > 0) {
        return;
    }
    if (m_blockOpen) {
        m_blockText += text;
    }
    if (cellCollects()) {
        m_cells.back().text += text;
    }
    if (!m_captions.empty()) {
        m_captions.back() += text;
    }
}

// Every tag, comment and removed element reads as one blank in the text around it.
void HtmlDistillPass::tagBoundary() {
    if (m_blockOpen) {
        m_blockText += ' ';
    }
    if (cellCollects()) {
        m_cells.back().text += ' ';
    }
    if (!m_captions.empty()) {
        m_captions.back() += ' ';
    }
}

void HtmlDistillPass::endHiddenRegion(std::size_t at) {
    std::size_t end = std::max(at, m_hiddenStart);
    std::string_view inner = m_html.substr(m_hiddenStart, end - m_hiddenStart);
    std::int64_t found = BMOutputValidator::sanitizeSource(inner).neutralizedCount;
    // Every hidden element counts at least once, however harmless its text.
    m_result.neutralizedPromptInjections += std::max<std::int64_t>(1, found);
}

void HtmlDistillPass::finishRole(OpenElement& element) {
    switch (element.role) {
    case Role::none:
        return;
    case Role::block: {
        m_blockOpen = false;
        auto sanitized =
            BMOutputValidator::sanitizeSource(HtmlFragmentText::clean(std::move(m_blockText)));
        m_blockText.clear();
        m_result.neutralizedPromptInjections += sanitized.neutralizedCount;
        std::string text = TextUnits::trim(sanitized.text);
        if (TextUnits::characterCount(text) >= 12) {
            m_result.blocks.push_back(DistilledDOMBlock{
                "bm-b-" + std::to_string(m_result.blocks.size()), m_blockTag, std::move(text)});
        }
        return;
    }
    case Role::cell: {
        CellBuild cell = std::move(m_cells.back());
        m_cells.pop_back();
        std::string text = HtmlFragmentText::clean(std::move(cell.text));
        if (!m_rows.empty()) {
            (cell.header ? m_rows.back().headerCells : m_rows.back().dataCells)
                .push_back(std::move(text));
        }
        return;
    }
    case Role::row: {
        RowBuild row = std::move(m_rows.back());
        m_rows.pop_back();
        if (m_tables.empty()) {
            return;
        }
        TableBuild& table = m_tables.back();
        // A row of header cells only is the table's header, once.
        if (!row.headerCells.empty() && row.dataCells.empty() && table.headers.empty()) {
            table.headers = std::move(row.headerCells);
            return;
        }
        std::vector<std::string> cells = std::move(row.headerCells);
        cells.insert(cells.end(), std::make_move_iterator(row.dataCells.begin()),
                     std::make_move_iterator(row.dataCells.end()));
        if (std::any_of(cells.begin(), cells.end(), [](const auto& c) { return !c.empty(); })) {
            table.rows.push_back(std::move(cells));
        }
        return;
    }
    case Role::caption: {
        std::string text = HtmlFragmentText::clean(std::move(m_captions.back()));
        m_captions.pop_back();
        if (!m_tables.empty() && !m_tables.back().caption) {
            m_tables.back().caption = std::move(text);
        }
        return;
    }
    case Role::table: {
        TableBuild table = std::move(m_tables.back());
        m_tables.pop_back();
        if (table.headers.empty() && table.rows.empty()) {
            return; // an empty table is dropped but keeps its number
        }
        std::string number = std::to_string(table.number);
        m_finishedTables.emplace_back(
            table.number,
            ExtractedWebTable{"tbl-" + number, table.caption ? *table.caption : "Table " + number,
                              std::move(table.headers), std::move(table.rows)});
        return;
    }
    case Role::title:
        m_titleOpen = false;
        m_titleText = HtmlFragmentText::clean(std::move(m_titleBuffer));
        m_titleBuffer.clear();
        return;
    }
}
