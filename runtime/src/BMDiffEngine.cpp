#include "runtime/BMDiffEngine.h"

#include "runtime/BMCurrencyFormat.h"
#include "runtime/BMDollarAmounts.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unordered_set>

namespace {

constexpr std::size_t kListedLines = 8;
constexpr double kCent = 0.01;

// Line breaks in Unicode's sense: LF, VT, FF, CR, NEL, LINE SEPARATOR, PARAGRAPH SEPARATOR.
// Returns the length in bytes of the line break at `at`, or 0.
std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= '\n' && c <= '\r') {
        return 1;
    }
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) {
        return 2;
    }
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xA8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xA9)) {
        return 3;
    }
    return 0;
}

bool isAscii(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

bool isTrimmedAscii(unsigned char c) {
    static const std::array<bool, 128> table = [] {
        std::array<bool, 128> made{};
        for (char32_t c = 0; c < 128; ++c) {
            made[c] = TextUnits::isWhitespaceOrNewline(c);
        }
        return made;
    }();
    return table[c];
}

// What TextUnits::trim keeps, as a view, reading only the characters at the two ends. A page
// is compared as a whole and split into thousands of pieces, and TextUnits::trim walks each
// text from its start to its end; here only the white space itself is read.
std::string_view trimmedView(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[begin]);
        if (c < 0x80) {
            if (!isTrimmedAscii(c)) {
                break;
            }
            ++begin;
            continue;
        }
        std::size_t next = begin;
        UChar32 code = 0;
        U8_NEXT_OR_FFFD(text.data(), next, text.size(), code);
        if (!TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(code))) {
            break;
        }
        begin = next;
    }
    std::size_t end = text.size();
    while (end > begin) {
        unsigned char c = static_cast<unsigned char>(text[end - 1]);
        if (c < 0x80) {
            if (!isTrimmedAscii(c)) {
                break;
            }
            --end;
            continue;
        }
        // Step back to the lead byte and read forward; bytes that do not form one character
        // ending here are not white space.
        std::size_t lead = end - 1;
        for (int trail = 0;
             trail < 3 && lead > begin && (static_cast<unsigned char>(text[lead]) & 0xC0) == 0x80;
             ++trail) {
            --lead;
        }
        std::size_t next = lead;
        UChar32 code = 0;
        U8_NEXT_OR_FFFD(text.data(), next, text.size(), code);
        if (next != end || !TextUnits::isWhitespaceOrNewline(static_cast<char32_t>(code))) {
            break;
        }
        end = lead;
    }
    return text.substr(begin, end - begin);
}

// The unit a piece of text makes: the piece trimmed, when it is longer than 11 characters.
std::optional<std::string_view> unitOf(std::string_view piece) {
    std::string_view trimmed = trimmedView(piece);
    // A piece of 11 bytes or fewer cannot hold more than 11 characters; in ASCII bytes are
    // characters.
    if (trimmed.size() <= 11 || (!isAscii(trimmed) && TextUnits::characterCount(trimmed) <= 11)) {
        return std::nullopt;
    }
    return trimmed;
}

// Bytes at which a piece may end: the one-byte line breaks, the period of ". ", and the lead
// bytes of NEL (C2 85) and of LINE and PARAGRAPH SEPARATOR (E2 80 A8/A9).
const std::array<bool, 256> kPieceEndCandidates = [] {
    std::array<bool, 256> made{};
    for (unsigned char c = '\n'; c <= '\r'; ++c) {
        made[c] = true;
    }
    made['.'] = made[0xC2] = made[0xE2] = true;
    return made;
}();

// Calls `visit` with every comparison unit of `text`, a view into it, in order.
template <typename Visit> void forEachUnit(std::string_view text, Visit visit) {
    auto piece = [&](std::size_t start, std::size_t end) {
        if (std::optional<std::string_view> unit = unitOf(text.substr(start, end - start))) {
            visit(*unit);
        }
    };
    std::size_t pieceStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (!kPieceEndCandidates[static_cast<unsigned char>(text[at])]) {
            ++at;
        } else if (std::size_t length = lineBreakLength(text, at)) {
            piece(pieceStart, at);
            at += length;
            pieceStart = at;
        } else if (text[at] == '.' && at + 1 < text.size() && text[at + 1] == ' ') {
            piece(pieceStart, at);
            at += 2;
            pieceStart = at;
        } else {
            ++at;
        }
    }
    piece(pieceStart, text.size());
}

bool isKeyCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

// What a byte of an ASCII unit contributes to its key: the lowercase letter or digit, 0 for a
// separator, 0xFF for a byte outside ASCII (the unit then takes the full Unicode path).
const std::array<unsigned char, 256> kAsciiKeyBytes = [] {
    std::array<unsigned char, 256> made{};
    for (int c = 0; c < 256; ++c) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            made[c] = static_cast<unsigned char>(c);
        } else if (c >= 'A' && c <= 'Z') {
            made[c] = static_cast<unsigned char>(c - 'A' + 'a');
        } else if (c >= 0x80) {
            made[c] = 0xFF;
        }
    }
    return made;
}();

// Appends the key of an all-ASCII unit, the common case, to `out` without a round trip through
// ICU: in ASCII the letters, marks and numbers are exactly A-Z, a-z and 0-9. Returns false, and
// leaves `out` as it was, for a unit with a byte outside ASCII.
bool appendAsciiUnitKey(std::string_view unit, std::string& out) {
    const std::size_t start = out.size();
    // A key is never longer than its ASCII unit: each blank stands for at least one separator.
    out.resize(start + unit.size());
    char* const begin = out.data() + start;
    char* write = begin;
    bool pendingBlank = false;
    for (char c : unit) {
        unsigned char keyByte = kAsciiKeyBytes[static_cast<unsigned char>(c)];
        if (keyByte == 0) {
            pendingBlank = write != begin;
            continue;
        }
        if (keyByte == 0xFF) {
            out.resize(start);
            return false;
        }
        if (pendingBlank) {
            *write++ = ' ';
            pendingBlank = false;
        }
        *write++ = static_cast<char>(keyByte);
    }
    out.resize(static_cast<std::size_t>(write - out.data()));
    return true;
}

void appendUnitKey(std::string_view unit, std::string& out) {
    if (!appendAsciiUnitKey(unit, out)) {
        out += BMDiffEngine::unitKey(unit);
    }
}

// The units of one text with their keys; the keys are written one after another into one
// buffer, so a page of thousands of sentences costs a handful of allocations.
class KeyedUnits {
public:
    explicit KeyedUnits(std::string_view text) {
        m_keyBuffer.reserve(text.size());
        std::vector<std::size_t> keyEnds;
        forEachUnit(text, [&](std::string_view unit) {
            m_units.push_back(unit);
            appendUnitKey(unit, m_keyBuffer);
            keyEnds.push_back(m_keyBuffer.size());
        });
        // Views are taken once the buffer has stopped growing.
        std::string_view keys = m_keyBuffer;
        m_keys.reserve(keyEnds.size());
        std::size_t keyStart = 0;
        for (std::size_t keyEnd : keyEnds) {
            m_keys.push_back(keys.substr(keyStart, keyEnd - keyStart));
            keyStart = keyEnd;
        }
        m_keySet.reserve(m_keys.size());
        m_keySet.insert(m_keys.begin(), m_keys.end());
    }
    KeyedUnits(const KeyedUnits&) = delete;
    KeyedUnits& operator=(const KeyedUnits&) = delete;

    // The units whose key `other` does not have, in order, at most kListedLines of them.
    std::vector<std::string> unitsNotIn(const KeyedUnits& other) const {
        std::vector<std::string> listed;
        for (std::size_t i = 0; i < m_units.size() && listed.size() < kListedLines; ++i) {
            if (other.m_keySet.count(m_keys[i]) == 0) {
                listed.emplace_back(m_units[i]);
            }
        }
        return listed;
    }

private:
    std::vector<std::string_view> m_units; // views into the text
    std::string m_keyBuffer;
    std::vector<std::string_view> m_keys; // views into m_keyBuffer, one a unit
    std::unordered_set<std::string_view> m_keySet;
};

std::string percentSuffix(double percent) {
    char text[64];
    std::snprintf(text, sizeof text, " (+%.0f%%)", percent);
    return text;
}

std::optional<BMDiffDollarDelta> dollarDelta(double original, double revised) {
    if (original <= 0 && revised <= 0) {
        return std::nullopt;
    }
    using BMCurrencyFormat::formatDollars;
    BMDiffDollarDelta delta;
    delta.originalTotal = original;
    delta.revisedTotal = revised;
    delta.deltaAmount = revised - original;
    if (original > 0) {
        delta.percentChange = delta.deltaAmount / original * 100;
    }
    if (delta.deltaAmount > kCent) {
        delta.summary = "Increased from " + formatDollars(original) + " to " +
                        formatDollars(revised) + ": +" + formatDollars(delta.deltaAmount);
        if (delta.percentChange) {
            delta.summary += percentSuffix(*delta.percentChange);
        }
    } else if (delta.deltaAmount < -kCent) {
        delta.summary = "Decreased from " + formatDollars(original) + " to " +
                        formatDollars(revised) + " (" + formatDollars(-delta.deltaAmount) +
                        " lower)";
    } else {
        delta.summary = "Headline amount unchanged at " + formatDollars(revised);
    }
    return delta;
}

// The source sanitiser's text, trimmed in place.
std::string sanitizedAndTrimmed(std::string_view text) {
    std::string sanitized = BMOutputValidator::sanitizeSource(text).text;
    std::string_view kept = trimmedView(sanitized);
    std::size_t begin = static_cast<std::size_t>(kept.data() - sanitized.data());
    std::size_t length = kept.size();
    sanitized.erase(begin + length);
    sanitized.erase(0, begin);
    return sanitized;
}

} // namespace

namespace BMDiffEngine {

double headlineAmount(std::string_view text) {
    double largest = 0;
    BMDollarAmounts::forEachMatch(text, [&](std::string_view match) {
        std::string amount;
        for (char c : match) {
            if (c != '$' && c != ',') {
                amount += c;
            }
        }
        amount = TextUnits::trim(amount);
        double value = 0;
        // Plain ASCII digits with an optional fraction; digits of other scripts do not parse
        // and the match is ignored.
        auto [end, error] = std::from_chars(amount.data(), amount.data() + amount.size(), value);
        if (error == std::errc() && end == amount.data() + amount.size() && !amount.empty() &&
            value > largest) {
            largest = value;
        }
    });
    return largest;
}

std::vector<std::string> comparisonUnits(std::string_view text) {
    std::vector<std::string> units;
    forEachUnit(text, [&](std::string_view unit) { units.emplace_back(unit); });
    return units;
}

std::string unitKey(std::string_view unit) {
    std::string key;
    if (appendAsciiUnitKey(unit, key)) {
        return key;
    }
    std::string lower = TextUnits::lowercased(unit);
    key.reserve(lower.size());
    bool pendingBlank = false;
    std::size_t at = 0;
    while (at < lower.size()) {
        std::size_t start = at;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(lower.data(), at, lower.size(), c);
        if (!isKeyCharacter(c)) {
            pendingBlank = !key.empty();
            continue;
        }
        if (pendingBlank) {
            key += ' ';
            pendingBlank = false;
        }
        key.append(lower, start, at - start);
    }
    return key;
}

BMDocumentDiffReport compareDocuments(std::string_view textA, std::string_view textB,
                                      std::string_view labelA, std::string_view labelB) {
    std::string sanitizedA = sanitizedAndTrimmed(textA);
    std::string sanitizedB = sanitizedAndTrimmed(textB);

    BMDocumentDiffReport report;
    report.versionALabel = std::string(labelA);
    report.versionBLabel = std::string(labelB);
    report.dollarDelta = dollarDelta(headlineAmount(sanitizedA), headlineAmount(sanitizedB));

    const KeyedUnits unitsA(sanitizedA);
    const KeyedUnits unitsB(sanitizedB);
    report.addedLines = unitsB.unitsNotIn(unitsA);
    report.removedLines = unitsA.unitsNotIn(unitsB);

    std::string counts = std::to_string(report.addedLines.size()) + " added \u00B7 " +
                         std::to_string(report.removedLines.size()) + " removed";
    if (report.dollarDelta && std::abs(report.dollarDelta->deltaAmount) > kCent) {
        report.summaryHeadline = report.dollarDelta->summary + " \u00B7 " + counts;
    } else {
        report.summaryHeadline = counts;
    }
    // Appended piece by piece: the two texts are each copied once.
    std::string& excerpt = report.combinedExcerpt;
    excerpt.reserve(sanitizedA.size() + sanitizedB.size() + labelA.size() + labelB.size() + 32);
    excerpt.append("Page 1: [").append(labelA).append("] ").append(sanitizedA);
    excerpt.append("\nPage 2: [").append(labelB).append("] ").append(sanitizedB);
    return report;
}

} // namespace BMDiffEngine
