#include "runtime/BMDiffEngine.h"

#include "runtime/BMCurrencyFormat.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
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

void addUnit(std::string_view piece, std::vector<std::string>& units) {
    // A piece of 11 bytes or fewer cannot hold more than 11 characters.
    if (piece.size() <= 11) {
        return;
    }
    std::string trimmed = TextUnits::trim(piece);
    if (trimmed.size() > 11 && TextUnits::characterCount(trimmed) > 11) {
        units.push_back(std::move(trimmed));
    }
}

bool isKeyCharacter(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

std::unordered_set<std::string> keysOf(const std::vector<std::string>& units) {
    std::unordered_set<std::string> keys;
    keys.reserve(units.size() * 2);
    for (const std::string& unit : units) {
        keys.insert(BMDiffEngine::unitKey(unit));
    }
    return keys;
}

std::vector<std::string> unitsNotIn(const std::vector<std::string>& units,
                                    const std::unordered_set<std::string>& otherKeys) {
    std::vector<std::string> listed;
    for (const std::string& unit : units) {
        if (listed.size() == kListedLines) {
            break;
        }
        if (otherKeys.count(BMDiffEngine::unitKey(unit)) == 0) {
            listed.push_back(unit);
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

std::string unitKey(std::string_view unit) {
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
    std::string sanitizedA = TextUnits::trim(BMOutputValidator::sanitizeSource(textA).text);
    std::string sanitizedB = TextUnits::trim(BMOutputValidator::sanitizeSource(textB).text);

    BMDocumentDiffReport report;
    report.versionALabel = std::string(labelA);
    report.versionBLabel = std::string(labelB);
    report.dollarDelta = dollarDelta(headlineAmount(sanitizedA), headlineAmount(sanitizedB));

    std::vector<std::string> unitsA = comparisonUnits(sanitizedA);
    std::vector<std::string> unitsB = comparisonUnits(sanitizedB);
    report.addedLines = unitsNotIn(unitsB, keysOf(unitsA));
    report.removedLines = unitsNotIn(unitsA, keysOf(unitsB));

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
