#pragma once

#include "core/PageDistillSnapshot.h"

#include <string>

// The two plain-text renderings of an ExtractedWebTable: CSV for pasting into a spreadsheet, and
// a Markdown pipe table for notes and for a snapshot's clean text. Neither can fail; a table
// with no headers and no rows renders as "" in both.
//
// Cells are made single-line (a line break inside a cell becomes a blank, "\r\n" and a lone "\r"
// included, so no cell can start a new row) and trimmed of white space at both ends.
namespace TableExport {

enum class Format { csv, markdown };

// Header line (when there are headers), then one line per row joined with "\n", no line after
// the last. Rows keep their own lengths. A cell holding a comma or a double quote is wrapped in
// double quotes, with each inner double quote doubled.
std::string csv(const ExtractedWebTable& table);

// A pipe table as wide as the widest of the headers and the rows: "| a | b |" lines, the header
// line (synthetic "Col 1", "Col 2", … when the table has no headers; padded with empty cells
// otherwise), the "---" separator line, then every row padded with empty cells. "|" in a cell
// is written "\|". Empty when the table has no columns.
std::string markdown(const ExtractedWebTable& table);

std::string render(const ExtractedWebTable& table, Format format);

// The status line shown after a rendering was put on the clipboard: "Copied <title> for Excel /
// Numbers" for CSV, "Copied <title>" for Markdown.
std::string copyConfirmation(const ExtractedWebTable& table, Format format);

} // namespace TableExport
