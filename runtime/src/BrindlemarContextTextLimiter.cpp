/*
 * Cuts a multi-line text down to a line count and a character count, appending a marker when
 * anything was cut. limit keeps the first non-blank, trimmed lines up to the line limit and counts
 * the remaining non-blank lines without copying them. It then joins the kept lines and truncates
 * them by grapheme clusters so that the marker still fits within the character limit.
 */
#include "runtime/BrindlemarContextTextLimiter.h"

#include "runtime/TextUnits.h"

#include <algorithm>
#include <vector>

namespace BrindlemarContextTextLimiter {

namespace {

// Cheap test for lines past the line limit: ASCII bytes are checked directly, and the first
// non-ASCII byte hands the whole line to trim.
bool isBlank(std::string_view line) {
    for (unsigned char c : line) {
        if (c >= 0x80) {
            return TextUnits::trim(line).empty(); // Unicode spaces need the full check
        }
        if (c != ' ' && c != '\t' && c != '\r' && c != '\v' && c != '\f') {
            return false;
        }
    }
    return true;
}

} // namespace

BrindlemarContextTextLimitResult limit(std::string_view text, int64_t maxCharacters,
                                       int64_t maxLines, std::string_view separator,
                                       std::string_view marker) {
    // Only the kept lines are copied; the rest are merely counted (a page body can be long).
    const auto lineLimit = static_cast<std::size_t>(std::max<int64_t>(maxLines, 0));
    std::vector<std::string> lines;
    std::size_t total = 0;
    std::size_t start = 0;
    // The <= also visits the piece after a final newline, and an empty text yields one empty
    // piece; empty and blank pieces are never counted.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        if (lines.size() < lineLimit) {
            std::string trimmed = TextUnits::trim(line);
            if (!trimmed.empty()) {
                lines.push_back(std::move(trimmed));
                ++total;
            }
        } else if (!isBlank(line)) {
            ++total;
        }
        start = end + 1;
    }

    BrindlemarContextTextLimitResult result;
    result.totalLineCount = static_cast<int64_t>(total);
    const std::size_t kept = lines.size();
    result.keptLineCount = static_cast<int64_t>(kept);

    std::string joined;
    for (std::size_t i = 0; i < kept; ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += lines[i];
    }

    const auto characterLimit = static_cast<std::size_t>(std::max<int64_t>(maxCharacters, 0));
    // Line limiting means at least one non-blank line lay beyond those kept.
    result.wasLineLimited = kept < total;
    result.wasCharacterLimited = TextUnits::characterCount(joined) > characterLimit;
    if (!result.wasLineLimited && !result.wasCharacterLimited) {
        result.text = std::move(joined);
        return result;
    }
    // With a zero or negative limit the text is left at its default. Example: a limit of 20 with
    // the 13-character marker "... [trimmed]" leaves room for 7 characters of the joined lines.
    // When only the line limit was hit, the lines are still cut to leave room for the marker.
    if (maxCharacters > 0 && maxLines > 0) {
        // The marker itself is cut to the limit, so a limit shorter than the marker gives part of
        // the marker and no text.
        const std::string shownMarker = TextUnits::prefix(marker, characterLimit);
        const std::size_t markerLength = TextUnits::characterCount(shownMarker);
        const std::size_t room = characterLimit > markerLength ? characterLimit - markerLength : 0;
        result.text = TextUnits::prefix(joined, room) + shownMarker;
    }
    return result;
}

} // namespace BrindlemarContextTextLimiter
