#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unicode/unistr.h>

// The one place where text is measured and cut. A "character" everywhere in the product is a
// user-perceived character (an extended grapheme cluster), so an emoji with a skin tone or a
// letter with a combining accent counts once and is never split. All text is UTF-8 outside ICU.
namespace TextUnits {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);

// Number of grapheme clusters.
std::size_t characterCount(std::string_view utf8);

// The first `count` grapheme clusters (the whole text when it has fewer).
std::string prefix(std::string_view utf8, std::size_t count);

// The last `count` grapheme clusters (the whole text when it has fewer).
std::string suffix(std::string_view utf8, std::size_t count);

// Removes Unicode white space and line breaks from both ends.
std::string trim(std::string_view utf8);

// True for a code point that is white space or a line break in Unicode's sense.
bool isWhitespaceOrNewline(char32_t codePoint);

// Full Unicode lower-casing in the root locale.
std::string lowercased(std::string_view utf8);

} // namespace TextUnits
