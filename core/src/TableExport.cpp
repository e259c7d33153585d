/*
 * Turns an extracted web table into CSV or Markdown text, and builds the confirmation message
 * shown after copying. Both formats flatten each cell onto one line and trim it. CSV quotes cells
 * that hold a comma or a quote, while Markdown escapes pipes and pads every row to the widest row
 * or header count. Headers come first when present, and Markdown invents numbered headers when
 * there are none.
 */
#include "core/TableExport.h"

#include "runtime/TextUnits.h"

#include <algorithm>

namespace {

// Every line break inside a cell becomes one blank. A carriage return counts as a break too:
// left in place, spreadsheets and Markdown readers would start a new row at it.
std::string singleLine(std::string_view cell) {
    std::string out;
    out.reserve(cell.size());
    for (std::size_t i = 0; i < cell.size(); ++i) {
        char c = cell[i];
        // This makes "a\r\nb" become "a b" with one blank, not two.
        if (c == '\r' && i + 1 < cell.size() && cell[i + 1] == '\n') {
            continue; // the "\n" that follows gives the blank
        }
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

std::string csvCell(std::string_view cell) {
    std::string doubled;
    doubled.reserve(cell.size());
    for (char c : cell) {
        doubled += c;
        if (c == '"') {
            doubled += '"';
        }
    }
    // Quotes are doubled before flattening and trimming. By the quoting test below, line breaks
    // are already blanks, so only a comma or a quote forces quoting.
    std::string text = TextUnits::trim(singleLine(doubled));
    // For example, 5" screen doubles to 5"" screen and, because it holds a quote, is written as
    // "5"" screen".
    if (text.find_first_of(",\"") != std::string::npos) {
        return "\"" + text + "\"";
    }
    return text;
}

std::string csvLine(const std::vector<std::string>& cells) {
    std::string line;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += csvCell(cells[i]);
    }
    return line;
}

std::string markdownCell(std::string_view cell) {
    std::string escaped;
    escaped.reserve(cell.size());
    for (char c : cell) {
        // A bare pipe would end the cell, so a|b is written as a\|b.
        if (c == '|') {
            escaped += '\\';
        }
        escaped += c;
    }
    return TextUnits::trim(singleLine(escaped));
}

// `cells` padded with empty cells to `columns`, as "| a | b |".
std::string markdownLine(const std::vector<std::string>& cells, std::size_t columns) {
    std::string line = "| ";
    for (std::size_t i = 0; i < columns; ++i) {
        if (i > 0) {
            line += " | ";
        }
        if (i < cells.size()) {
            line += markdownCell(cells[i]);
        }
    }
    return line + " |";
}

} // namespace

namespace TableExport {

std::string csv(const ExtractedWebTable& table) {
    std::string out;
    bool first = true;
    auto append = [&](const std::vector<std::string>& cells) {
        // The newline goes only between lines, so the output has no trailing newline. A table with
        // no headers and no rows gives an empty string.
        if (!first) {
            out += '\n';
        }
        out += csvLine(cells);
        first = false;
    };
    if (!table.headers.empty()) {
        append(table.headers);
    }
    for (const std::vector<std::string>& row : table.rows) {
        append(row);
    }
    return out;
}

std::string markdown(const ExtractedWebTable& table) {
    std::size_t columns = table.headers.size();
    for (const std::vector<std::string>& row : table.rows) {
        columns = std::max(columns, row.size());
    }
    // With no headers and only empty rows, or no rows at all, there is no column to draw, so no
    // table is written.
    if (columns < 1) {
        return "";
    }
    std::vector<std::string> headers = table.headers;
    if (headers.empty()) {
        // With three columns and no headers, this yields "Col 1", "Col 2" and "Col 3".
        for (std::size_t i = 0; i < columns; ++i) {
            headers.push_back("Col " + std::to_string(i + 1));
        }
    }
    std::string out = markdownLine(headers, columns);
    out += '\n';
    // This is the separator row, with one "---" per column, which Markdown requires under the
    // header row.
    out += markdownLine(std::vector<std::string>(columns, "---"), columns);
    for (const std::vector<std::string>& row : table.rows) {
        out += '\n';
        out += markdownLine(row, columns);
    }
    return out;
}

std::string render(const ExtractedWebTable& table, Format format) {
    // Any format other than csv renders as Markdown.
    return format == Format::csv ? csv(table) : markdown(table);
}

std::string copyConfirmation(const ExtractedWebTable& table, Format format) {
    return format == Format::csv ? "Copied " + table.title + " for Excel / Numbers"
                                 : "Copied " + table.title;
}

} // namespace TableExport
