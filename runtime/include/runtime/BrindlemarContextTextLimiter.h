#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The outcome of cutting a text to a line and character limit.
struct BrindlemarContextTextLimitResult {
    std::string text;           // the limited text
    int64_t totalLineCount = 0; // non-empty lines of the input
    int64_t keptLineCount = 0;
    bool wasLineLimited = false;
    bool wasCharacterLimited = false;

    bool operator==(const BrindlemarContextTextLimitResult&) const = default;
};

namespace BrindlemarContextTextLimiter {

// Keeps the first `maxLines` non-empty lines (each trimmed) joined with `separator`. When lines
// were left out or the joined text has more than `maxCharacters` characters, the text is cut so
// that it ends in (the first maxCharacters characters of) `marker` and is at most maxCharacters
// long: the reader sees that something is missing. A limit of 0 or less in either dimension
// gives empty text in that case. Never fails.
BrindlemarContextTextLimitResult limit(std::string_view text, int64_t maxCharacters,
                                       int64_t maxLines, std::string_view separator,
                                       std::string_view marker);

} // namespace BrindlemarContextTextLimiter
