/*
 * Implements DetectorText's decoding and character tests. ASCII bytes are answered directly or
 * from kAsciiWord; other code points are decoded with ICU's U8 macros, with ill-formed sequences
 * reading as U+FFFD, and are then classified through ICU character properties. wordBoundary
 * combines at, before and isTransparent to reproduce the regex engine's \b.
 */
#include "DetectorText.h"

#include <unicode/uchar.h>
#include <unicode/uniset.h>
#include <unicode/utf8.h>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The engine's word characters (the set behind \w and \b).
const icu::UnicodeSet& wordCharacters() {
    // The set is built and frozen once, on first use; a frozen ICU set is read-only, so it can be
    // shared.
    static const icu::UnicodeSet set = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeSet made(
            UNICODE_STRING_SIMPLE("[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\u200c\\u200d]"), status);
        made.freeze();
        return made;
    }();
    return set;
}

} // namespace

// A byte under 0x80 returns directly. Otherwise U8_NEXT_OR_FFFD decodes from `at`, giving U+FFFD
// for ill-formed or truncated input, and next is the offset where decoding stopped.
DetectorText::CodePoint DetectorText::at(std::size_t at) const {
    unsigned char b = byte(at);
    if (b < 0x80) {
        return {b, at + 1};
    }
    const char* s = m_text.data();
    std::size_t i = at;
    std::size_t length = m_text.size();
    UChar32 c = 0;
    U8_NEXT_OR_FFFD(s, i, length, c);
    return {static_cast<char32_t>(c), i};
}

// Steps back from end - 1 over at most three continuation bytes (10xxxxxx) to a lead byte, decodes
// forward from there, and accepts the result only if it ends exactly at `end`. For a two-byte é
// ending at 5, lead is 3 and at(3).next is 5, so the result is {é, 3}. A stray continuation byte
// instead reads as U+FFFD starting at end - 1.
DetectorText::CodePoint DetectorText::before(std::size_t end) const {
    std::size_t last = end - 1;
    if (byte(last) < 0x80) {
        return {byte(last), last};
    }
    std::size_t lead = last;
    for (int trail = 0; trail < 3 && lead > 0 && (byte(lead) & 0xC0) == 0x80; ++trail) {
        --lead;
    }
    CodePoint c = at(lead);
    if (c.next == end) {
        return {c.value, lead};
    }
    return {kReplacement, last};
}

// ASCII white space is ' ' or the range \t through \r; any other character goes to isSpace, so a
// no-break space is skipped too, while an ill-formed byte stops the scan.
std::size_t DetectorText::skipSpaces(std::size_t at) const {
    while (at < m_text.size()) {
        unsigned char b = byte(at);
        if (b < 0x80) {
            if (b != ' ' && (b < '\t' || b > '\r')) {
                break;
            }
            ++at;
            continue;
        }
        CodePoint c = this->at(at);
        if (!isSpace(c.value)) {
            break;
        }
        at = c.next;
    }
    return at;
}

// At the end of the text the current side counts as a non-word. Going back, an ASCII byte decides
// at once; otherwise transparent characters are passed until another character or the start is
// reached. For "e", U+0301, " " checked at the space: the accent is passed, e is a word character
// and the space is not, so the result is true.
bool DetectorText::wordBoundary(std::size_t at) const {
    bool currentIsWord = false;
    if (at < m_text.size()) {
        unsigned char b = byte(at);
        if (b < 0x80) {
            currentIsWord = kAsciiWord[b];
        } else {
            char32_t c = this->at(at).value;
            if (isTransparent(c)) {
                return false;
            }
            currentIsWord = isWord(c);
        }
    }
    bool previousIsWord = false;
    std::size_t end = at;
    while (end > 0) {
        unsigned char b = byte(end - 1);
        if (b < 0x80) {
            previousIsWord = kAsciiWord[b];
            break;
        }
        CodePoint c = before(end);
        if (!isTransparent(c.value)) {
            previousIsWord = isWord(c.value);
            break;
        }
        end = c.next;
    }
    return currentIsWord != previousIsWord;
}

bool DetectorText::isWord(char32_t c) {
    return c < 0x80 ? kAsciiWord[c] : wordCharacters().contains(static_cast<UChar32>(c));
}

// Beyond ASCII, any general category Nd character counts as a digit, for example Arabic-Indic
// digits.
bool DetectorText::isDigit(char32_t c) {
    return c < 0x80 ? (c >= '0' && c <= '9')
                    : u_charType(static_cast<UChar32>(c)) == U_DECIMAL_DIGIT_NUMBER;
}

// ASCII is also answered by the White_Space property here; the byte shortcut lives in skipSpaces.
bool DetectorText::isSpace(char32_t c) {
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_WHITE_SPACE);
}

bool DetectorText::isTransparent(char32_t c) {
    UChar32 code = static_cast<UChar32>(c);
    return u_hasBinaryProperty(code, UCHAR_GRAPHEME_EXTEND) || u_charType(code) == U_FORMAT_CHAR;
}
