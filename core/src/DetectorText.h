#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// UTF-8 text read the way the ICU regex engine reads characters: what counts as a word
// character, a decimal digit (\d) and white space (\s), and where a word boundary (\b) lies.
// Private to the sensitive-data detectors. ASCII is answered from tables; other characters go
// to ICU's character properties. Ill-formed bytes read as U+FFFD.
class DetectorText {
public:
    static constexpr std::size_t npos = std::string_view::npos;

    struct CodePoint {
        char32_t value;
        std::size_t next; // offset after the code point (for before(): its start)
    };

    explicit DetectorText(std::string_view utf8) : m_text(utf8) {}

    std::size_t size() const { return m_text.size(); }
    unsigned char byte(std::size_t at) const { return static_cast<unsigned char>(m_text[at]); }

    // The code point starting at `at` (< size()).
    CodePoint at(std::size_t at) const;
    // The code point ending at `end` (> 0); `next` is where it starts.
    CodePoint before(std::size_t end) const;

    // Where a decimal digit (general category Nd) starting at `at` ends, or npos.
    std::size_t digitEnd(std::size_t at) const {
        if (at >= m_text.size()) {
            return npos;
        }
        unsigned char b = byte(at);
        if (b < 0x80) {
            return b >= '0' && b <= '9' ? at + 1 : npos;
        }
        CodePoint c = this->at(at);
        return isDigit(c.value) ? c.next : npos;
    }

    // The first offset at or after `at` that does not start a white-space character.
    std::size_t skipSpaces(std::size_t at) const;

    // The engine's \b: the characters on either side differ in being word characters, where
    // the character before is found by stepping back over combining marks and format
    // characters, and there is no boundary just before such a character.
    bool wordBoundary(std::size_t at) const;

    static bool isAsciiWord(unsigned char c) { return kAsciiWord[c & 0x7F] && c < 0x80; }
    static bool isWord(char32_t c);
    static bool isDigit(char32_t c);
    static bool isSpace(char32_t c);
    // Grapheme_Extend or general category Cf: invisible to \b.
    static bool isTransparent(char32_t c);

private:
    static constexpr std::array<bool, 128> kAsciiWord = [] {
        std::array<bool, 128> table{};
        for (int c = 0; c < 128; ++c) {
            table[c] = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       c == '_';
        }
        return table;
    }();

    std::string_view m_text;
};
