#include "runtime/BMDollarAmounts.h"

#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Which ASCII characters the pattern takes as its optional blank and as digits, asked of the
// pattern itself: "$" c is a whole match exactly when c is a digit, and "$" c "1" when c is a
// digit or such a blank.
struct AsciiClasses {
    std::array<bool, 128> blank{};
    std::array<bool, 128> digit{};
};

bool wholeMatch(const std::string& text) {
    icu::UnicodeString input = TextUnits::toUnicode(text);
    std::unique_ptr<icu::RegexMatcher> matcher = BMOutputValidator::dollarPattern().matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    return matcher->matches(status) && U_SUCCESS(status);
}

const AsciiClasses& asciiClasses() {
    static const AsciiClasses classes = [] {
        AsciiClasses made;
        for (std::size_t c = 0; c < 128; ++c) {
            const std::string character(1, static_cast<char>(c));
            made.digit[c] = wholeMatch("$" + character);
            made.blank[c] = !made.digit[c] && wholeMatch("$" + character + "1");
        }
        return made;
    }();
    return classes;
}

// How the ASCII reading of one "$" ended.
struct Reading {
    enum Kind { none, amount, unsure } kind = none;
    std::size_t end = 0; // one past the match, for an amount
};

// Reads the pattern "\$\s?(?:\d{1,3}(?:,\d{3})+|\d+)(?:\.\d{2})?" at the "$" at `dollar`,
// looking only at ASCII characters; `unsure` as soon as a character outside ASCII stands where
// the pattern could take it.
class AsciiReader {
public:
    explicit AsciiReader(std::string_view text) : m_text(text), m_classes(asciiClasses()) {}

    Reading read(std::size_t dollar) const {
        std::size_t at = dollar + 1;
        if (beyondAscii(at)) {
            return {Reading::unsure};
        }
        if (at < m_text.size() && m_classes.blank[byte(at)]) {
            ++at;
        }
        const std::size_t digitsStart = at;
        while (isDigit(at)) {
            ++at;
        }
        if (beyondAscii(at)) {
            return {Reading::unsure}; // the run may go on in another script
        }
        const std::size_t digits = at - digitsStart;
        if (digits == 0) {
            return {Reading::none};
        }
        // Up to three digits followed by groups of ",ddd"; otherwise the plain digit run.
        if (digits <= 3) {
            while (at < m_text.size() && m_text[at] == ',') {
                Reading group = digitsFollow(at + 1, 3);
                if (group.kind == Reading::unsure) {
                    return group;
                }
                if (group.kind == Reading::none) {
                    break;
                }
                at += 4;
            }
        }
        if (at < m_text.size() && m_text[at] == '.') {
            Reading fraction = digitsFollow(at + 1, 2);
            if (fraction.kind == Reading::unsure) {
                return fraction;
            }
            if (fraction.kind == Reading::amount) {
                at += 3;
            }
        }
        return {Reading::amount, at};
    }

private:
    unsigned char byte(std::size_t at) const { return static_cast<unsigned char>(m_text[at]); }
    bool beyondAscii(std::size_t at) const { return at < m_text.size() && byte(at) >= 0x80; }
    bool isDigit(std::size_t at) const {
        return at < m_text.size() && byte(at) < 0x80 && m_classes.digit[byte(at)];
    }

    // Whether `count` digits stand at `at`.
    Reading digitsFollow(std::size_t at, std::size_t count) const {
        for (std::size_t i = at; i < at + count; ++i) {
            if (beyondAscii(i)) {
                return {Reading::unsure};
            }
            if (!isDigit(i)) {
                return {Reading::none};
            }
        }
        return {Reading::amount};
    }

    std::string_view m_text;
    const AsciiClasses& m_classes;
};

// The pattern's own reading of the "$" at `dollar`. A match holds nothing but the "$", one
// blank right after it, digits, commas and periods, so the text read ends at the first ASCII
// character past the blank that is none of those; the pattern cannot tell that character from
// the end of the text.
void readWithPattern(std::string_view text, std::size_t dollar,
                     const std::function<void(std::string_view)>& visit) {
    const AsciiClasses& classes = asciiClasses();
    std::size_t end = dollar + 1;
    if (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
        classes.blank[static_cast<unsigned char>(text[end])]) {
        ++end;
    }
    while (end < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[end]);
        if (c < 0x80 && !classes.digit[c] && c != ',' && c != '.') {
            break;
        }
        ++end;
    }
    icu::UnicodeString input = TextUnits::toUnicode(text.substr(dollar, end - dollar));
    std::unique_ptr<icu::RegexMatcher> matcher = BMOutputValidator::dollarPattern().matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    if (matcher->lookingAt(status) && U_SUCCESS(status)) {
        std::string match = TextUnits::toUtf8(matcher->group(status));
        if (U_SUCCESS(status)) {
            visit(match);
        }
    }
}

} // namespace

namespace BMDollarAmounts {

void forEachMatch(std::string_view utf8, const std::function<void(std::string_view)>& visit) {
    AsciiReader reader(utf8);
    std::size_t dollar = 0;
    while (dollar < utf8.size()) {
        const void* found = std::memchr(utf8.data() + dollar, '$', utf8.size() - dollar);
        if (!found) {
            return;
        }
        dollar = static_cast<std::size_t>(static_cast<const char*>(found) - utf8.data());
        Reading reading = reader.read(dollar);
        if (reading.kind == Reading::amount) {
            visit(utf8.substr(dollar, reading.end - dollar));
        } else if (reading.kind == Reading::unsure) {
            readWithPattern(utf8, dollar, visit);
        }
        ++dollar;
    }
}

} // namespace BMDollarAmounts
