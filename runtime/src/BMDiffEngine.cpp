#include "runtime/BMDiffEngine.h"

#include "runtime/BMCurrencyFormat.h"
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

void addUnit(std::string_view piece, std::vector<std::string>& units) {
    std::string_view trimmed = trimmedView(piece);
    // A piece of 11 bytes or fewer cannot hold more than 11 characters; in ASCII bytes are
    // characters.
    if (trimmed.size() <= 11 || (!isAscii(trimmed) && TextUnits::characterCount(trimmed) <= 11)) {
        return;
    }
    units.emplace_back(trimmed);
}

bool isKeyCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::vector<std::string> keysOf(const std::vector<std::string>& units) {
    std::vector<std::string> keys;
    keys.reserve(units.size());
    for (const std::string& unit : units) {
        keys.push_back(BMDiffEngine::unitKey(unit));
    }
    return keys;
}

std::unordered_set<std::string_view> setOf(const std::vector<std::string>& keys) {
    return std::unordered_set<std::string_view>(keys.begin(), keys.end());
}

// The units whose key is not among `otherKeys`, in order, at most kListedLines of them.
std::vector<std::string> unitsNotIn(const std::vector<std::string>& units,
                                    const std::vector<std::string>& keys,
                                    const std::unordered_set<std::string_view>& otherKeys) {
    std::vector<std::string> listed;
    for (std::size_t i = 0; i < units.size() && listed.size() < kListedLines; ++i) {
        if (otherKeys.count(keys[i]) == 0) {
            listed.push_back(units[i]);
        }
    }
    return listed;
}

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

} // namespace

namespace BMDiffEngine {

double headlineAmount(std::string_view text) {
    double largest = 0;
    icu::UnicodeString input = TextUnits::toUnicode(text);
    BMOutputValidator::dollarPattern().forEachMatch(input, [&](const IcuRegex::Match& match) {
        std::string amount;
        for (char c : TextUnits::toUtf8(match.group())) {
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
        return true;
    });
    return largest;
}

std::vector<std::string> comparisonUnits(std::string_view text) {
    std::vector<std::string> units;
    std::size_t pieceStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (std::size_t length = lineBreakLength(text, at)) {
            addUnit(text.substr(pieceStart, at - pieceStart), units);
            at += length;
            pieceStart = at;
        } else if (text[at] == '.' && at + 1 < text.size() && text[at + 1] == ' ') {
            addUnit(text.substr(pieceStart, at - pieceStart), units);
            at += 2;
            pieceStart = at;
        } else {
            ++at;
        }
    }
    addUnit(text.substr(pieceStart), units);
    return units;
}

// The key of an all-ASCII unit, the common case, without a round trip through ICU: in ASCII
// the letters, marks and numbers are exactly A-Z, a-z and 0-9.
static std::optional<std::string> asciiUnitKey(std::string_view unit) {
    std::string key;
    key.reserve(unit.size());
    bool pendingBlank = false;
    for (char c : unit) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return std::nullopt;
        }
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
            letter = true;
        }
        if (!letter) {
            pendingBlank = !key.empty();
            continue;
        }
        if (pendingBlank) {
            key += ' ';
            pendingBlank = false;
        }
        key += c;
    }
    return key;
}

std::string unitKey(std::string_view unit) {
    if (std::optional<std::string> key = asciiUnitKey(unit)) {
        return std::move(*key);
    }
    std::string lower = TextUnits::lowercased(unit);
    std::string key;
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
    std::string sanitizedA(trimmedView(BMOutputValidator::sanitizeSource(textA).text));
    std::string sanitizedB(trimmedView(BMOutputValidator::sanitizeSource(textB).text));

    BMDocumentDiffReport report;
    report.versionALabel = std::string(labelA);
    report.versionBLabel = std::string(labelB);
    report.dollarDelta = dollarDelta(headlineAmount(sanitizedA), headlineAmount(sanitizedB));

    std::vector<std::string> unitsA = comparisonUnits(sanitizedA);
    std::vector<std::string> unitsB = comparisonUnits(sanitizedB);
    std::vector<std::string> keysA = keysOf(unitsA);
    std::vector<std::string> keysB = keysOf(unitsB);
    report.addedLines = unitsNotIn(unitsB, keysB, setOf(keysA));
    report.removedLines = unitsNotIn(unitsA, keysA, setOf(keysB));

    std::string counts = std::to_string(report.addedLines.size()) + " added \u00B7 " +
                         std::to_string(report.removedLines.size()) + " removed";
    if (report.dollarDelta && std::abs(report.dollarDelta->deltaAmount) > kCent) {
        report.summaryHeadline = report.dollarDelta->summary + " \u00B7 " + counts;
    } else {
        report.summaryHeadline = counts;
    }
    report.combinedExcerpt = "Page 1: [" + std::string(labelA) + "] " + sanitizedA + "\nPage 2: [" +
                             std::string(labelB) + "] " + sanitizedB;
    return report;
}

} // namespace BMDiffEngine
