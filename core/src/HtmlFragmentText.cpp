/*
 * Text helpers for UTF-8 page source: decoding a few character references and collapsing white
 * space, testing single code points with ICU properties, and finding a whole word regardless of
 * ASCII case. The word search reads the code points on each side of a match with ICU's U8_PREV and
 * U8_NEXT. Malformed bytes become U+FFFD there, which counts as a non-word character, so a broken
 * byte next to a word never blocks a match.
 */
#include "HtmlFragmentText.h"

#include "runtime/TextUnits.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace HtmlFragmentText {

namespace {

// Builds the result in one left-to-right pass, so the cost is linear, and returns early without
// copying when `from` does not occur. Replaced text is not scanned again, so one call turns
// "&amp;lt;" into "&lt;", not "<".
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = text.find(from);
    if (at == std::string::npos) {
        return;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t done = 0;
    while (at != std::string::npos) {
        out.append(text, done, at - done);
        out.append(to);
        done = at + from.size();
        at = text.find(from, done);
    }
    out.append(text, done, std::string::npos);
    text.swap(out);
}

char asciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The code point that ends just before `end`, or U+0000 at the start of the text.
char32_t codePointBefore(std::string_view text, std::size_t end) {
    if (end == 0) {
        return 0;
    }
    int32_t i = static_cast<int32_t>(end);
    UChar32 c = 0;
    // U8_PREV moves i back over exactly one code point and never goes before 0, so a sequence cut
    // off at the start still gives a single value.
    U8_PREV(reinterpret_cast<const uint8_t*>(text.data()), 0, i, c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

char32_t codePointAt(std::string_view text, std::size_t at) {
    if (at >= text.size()) {
        return 0;
    }
    int32_t i = static_cast<int32_t>(at);
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, static_cast<int32_t>(text.size()), c);
    return c < 0 ? 0xFFFD : static_cast<char32_t>(c);
}

} // namespace

bool isSpace(char32_t codePoint) {
    return u_isUWhiteSpace(static_cast<UChar32>(codePoint));
}

// Zero-width non-joiner and joiner count as word characters, as do alphabetic code points,
// combining marks, decimal digits and connector punctuation such as "_".
bool isWordCharacter(char32_t codePoint) {
    auto c = static_cast<UChar32>(codePoint);
    if (c == 0x200C || c == 0x200D) {
        return true;
    }
    if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) {
        return true;
    }
    return (U_GET_GC_MASK(c) & (U_GC_M_MASK | U_GC_ND_MASK | U_GC_PC_MASK)) != 0;
}

// Tries each byte offset, so the cost is text length times word length. Example with "hidden":
// "is-hidden" matches because "-" is not a word character, while "hiddenfield" and "un_hidden" do
// not.
bool containsWord(std::string_view text, std::string_view word) {
    if (word.empty() || text.size() < word.size()) {
        return false;
    }
    for (std::size_t at = 0; at + word.size() <= text.size(); ++at) {
        std::size_t i = 0;
        while (i < word.size() && asciiLower(text[at + i]) == word[i]) {
            ++i;
        }
        if (i < word.size()) {
            continue;
        }
        if (!isWordCharacter(codePointBefore(text, at)) &&
            !isWordCharacter(codePointAt(text, at + word.size()))) {
            return true;
        }
    }
    return false;
}

std::string clean(std::string text) {
    // Text without "&" holds no reference, so the six replacement scans are skipped.
    if (text.find('&') != std::string::npos) {
        replaceAll(text, "&nbsp;", " ");
        replaceAll(text, "&amp;", "&");
        replaceAll(text, "&lt;", "<");
        replaceAll(text, "&gt;", ">");
        replaceAll(text, "&quot;", "\"");
        replaceAll(text, "&#39;", "'");
    }
    std::string out;
    out.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    bool inSpace = false;
    for (int32_t i = 0; i < length;) {
        int32_t start = i;
        UChar32 c = 0;
        // ASCII bytes are taken directly. Longer sequences go through U8_NEXT, which sets c below
        // 0 for malformed input.
        if (bytes[i] < 0x80) {
            c = bytes[i++];
        } else {
            U8_NEXT(bytes, i, length, c);
        }
        if (c >= 0 && isSpace(static_cast<char32_t>(c))) {
            if (!inSpace) {
                out += ' ';
                inSpace = true;
            }
            continue;
        }
        inSpace = false;
        // The original bytes are copied, so a malformed sequence (c < 0) passes through unchanged.
        // Example: "a\n\t b" becomes "a b".
        out.append(text, static_cast<std::size_t>(start), static_cast<std::size_t>(i - start));
    }
    return TextUnits::trim(out);
}

} // namespace HtmlFragmentText
