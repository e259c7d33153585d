#include "runtime/BrindlemarContextTextLimiter.h"

#include "runtime/TextUnits.h"

#include <algorithm>
#include <vector>

namespace BrindlemarContextTextLimiter {

BrindlemarContextTextLimitResult limit(std::string_view text, int64_t maxCharacters,
                                       int64_t maxLines, std::string_view separator,
                                       std::string_view marker) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string line = TextUnits::trim(text.substr(start, end - start));
        if (!line.empty()) {
            lines.push_back(std::move(line));
        }
        start = end + 1;
    }

    BrindlemarContextTextLimitResult result;
    result.totalLineCount = static_cast<int64_t>(lines.size());
    const auto kept = std::min<std::size_t>(lines.size(), std::max<int64_t>(maxLines, 0));
    result.keptLineCount = static_cast<int64_t>(kept);

    std::string joined;
    for (std::size_t i = 0; i < kept; ++i) {
        if (i > 0) {
            joined += separator;
        }
        joined += lines[i];
    }

    const auto characterLimit = static_cast<std::size_t>(std::max<int64_t>(maxCharacters, 0));
    result.wasLineLimited = kept < lines.size();
    result.wasCharacterLimited = TextUnits::characterCount(joined) > characterLimit;
    if (!result.wasLineLimited && !result.wasCharacterLimited) {
        result.text = std::move(joined);
        return result;
    }
    if (maxCharacters > 0 && maxLines > 0) {
        const std::string shownMarker = TextUnits::prefix(marker, characterLimit);
        const std::size_t markerLength = TextUnits::characterCount(shownMarker);
        const std::size_t room = characterLimit > markerLength ? characterLimit - markerLength : 0;
        result.text = TextUnits::prefix(joined, room) + shownMarker;
    }
    return result;
}

} // namespace BrindlemarContextTextLimiter
