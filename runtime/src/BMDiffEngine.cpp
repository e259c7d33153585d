/*
 * Compares two versions of a document. Both texts are sanitised and trimmed, the largest dollar
 * amount in each is taken as its headline, and their units are keyed so each side can be checked
 * against the other. compareDocuments combines these into a report: the dollar change, up to eight
 * added and eight removed units, a summary line and an excerpt of both texts. headlineAmount,
 * comparisonUnits and unitKey expose single steps of that path.
 */
#include "runtime/BMDiffEngine.h"

#include "runtime/BMCurrencyFormat.h"
#include "runtime/BMDiffUnits.h"
#include "runtime/BMDollarAmounts.h"
#include "runtime/BMOutputValidator.h"
#include "runtime/TextUnits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>

namespace {

// Cap on the added units, and separately on the removed units, listed in one report.
constexpr std::size_t kListedLines = 8;
// A change of a cent or less either way counts as unchanged, which absorbs binary remainders from
// the subtraction.
constexpr double kCent = 0.01;

// Rounds to a whole percent and always prints a plus, e.g. 17.6 gives " (+18%)"; only increases
// call it.
std::string percentSuffix(double percent) {
    char text[64];
    std::snprintf(text, sizeof text, " (+%.0f%%)", percent);
    return text;
}

// nullopt when neither side has a positive amount. For 850 to 1000 in an en_US locale, delta is
// 150 and percentChange 17.6, giving "Increased from $850 to $1,000: +$150 (+18%)"; a rise from 0
// has no percentage.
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
    std::string_view kept = BMDiffUnits::trimmedView(sanitized);
    std::size_t begin = static_cast<std::size_t>(kept.data() - sanitized.data());
    std::size_t length = kept.size();
    // trimmedView returns a view into sanitized, so its offset comes from the data pointers; the
    // tail is cut first so the erase at the front moves only kept bytes.
    sanitized.erase(begin + length);
    sanitized.erase(0, begin);
    return sanitized;
}

} // namespace

namespace BMDiffEngine {

// Keeps the largest amount that parses, e.g. "$1,250.50" becomes "1250.50" and 1250.5; returns 0
// when no match parses or all are zero.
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
    BMDiffUnits::forEachUnit(text, [&](std::string_view unit) { units.emplace_back(unit); });
    return units;
}

std::string unitKey(std::string_view unit) {
    std::string key;
    BMDiffUnits::appendKey(unit, key);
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

    // Each KeyedUnits holds views into its sanitised string, which must stay alive and unchanged
    // until unitsNotIn has copied the lines out.
    const BMDiffUnits::KeyedUnits unitsA(sanitizedA);
    const BMDiffUnits::KeyedUnits unitsB(sanitizedB);
    // Added lines are B's units whose key is absent from A, in B's order; keys ignore case and
    // punctuation, so a unit that differs only there is not listed.
    report.addedLines = unitsB.unitsNotIn(unitsA, kListedLines);
    report.removedLines = unitsA.unitsNotIn(unitsB, kListedLines);

    std::string counts = std::to_string(report.addedLines.size()) + " added \u00B7 " +
                         std::to_string(report.removedLines.size()) + " removed";
    // The dollar summary leads only when the change exceeds a cent; otherwise the headline is the
    // counts alone, e.g. "2 added · 1 removed".
    if (report.dollarDelta && std::abs(report.dollarDelta->deltaAmount) > kCent) {
        report.summaryHeadline = report.dollarDelta->summary + " \u00B7 " + counts;
    } else {
        report.summaryHeadline = counts;
    }
    // Appended piece by piece: the two texts are each copied once.
    std::string& excerpt = report.combinedExcerpt;
    // The extra 32 bytes cover the fixed "Page n: [" prefixes and separators.
    excerpt.reserve(sanitizedA.size() + sanitizedB.size() + labelA.size() + labelB.size() + 32);
    excerpt.append("Page 1: [").append(labelA).append("] ").append(sanitizedA);
    excerpt.append("\nPage 2: [").append(labelB).append("] ").append(sanitizedB);
    return report;
}

} // namespace BMDiffEngine
