#pragma once

#include <string>
#include <string_view>

// Text of a piece of page source, as the distiller reads it: tags have already become blanks;
// this decodes the handful of character references that page text commonly carries and
// collapses white space.
namespace HtmlFragmentText {

// Replaces, in this order, "&nbsp;" by a blank, "&amp;" by "&", "&lt;" by "<", "&gt;" by ">",
// "&quot;" by a double quote and "&#39;" by an apostrophe (so a doubly escaped "&amp;lt;" ends
// up as "<"); then every run of white space becomes one blank and both ends are trimmed.
std::string clean(std::string text);

// White space in the sense of ICU's \s (Unicode White_Space).
bool isSpace(char32_t codePoint);

// A word character in the sense of ICU's \b.
bool isWordCharacter(char32_t codePoint);

// Whether `word` (ASCII, lower case) occurs in `text`, ignoring ASCII case, with a word
// boundary on both sides.
bool containsWord(std::string_view text, std::string_view word);

} // namespace HtmlFragmentText
