/*
 * Finds sensitive data in outgoing text and replaces each finding with a placeholder token.
 * collectCandidates runs the detectors in priority order, lets an earlier kind claim a byte range
 * first, and drops card numbers that fail the checksum. scan then sorts the surviving candidates
 * by position, numbers them per kind, builds the redacted text in one forward pass and records
 * each placeholder's original text in a local map. numericCharacters serves both the card check
 * and the card preview, and reads digits from any script.
 */
#include "core/OutboundPrivacyShield.h"

#include "core/SensitiveDataDetectors.h"
#include "runtime/TextUnits.h"
#include "runtime/Uuid.h"

#include <algorithm>
#include <array>
#include <map>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// Detector order, which is also priority order.
constexpr std::array<SensitiveDataKind, 5> kDetectorOrder{
    SensitiveDataKind::cryptographicKey, SensitiveDataKind::apiSecretKey, SensitiveDataKind::ssn,
    SensitiveDataKind::taxEIN, SensitiveDataKind::paymentCard};

// The numeric characters of a text with their decimal values; `ok` is false when a numeric
// character has no single decimal digit value (a fraction, a Roman numeral, …).
struct NumericCharacters {
    // The UTF-8 bytes of the numeric characters only, in order, with everything between them
    // dropped.
    std::string text;
    // Each numeric character's digit, index for index with text; 0 where the character has no
    // single digit value.
    std::vector<int> values;
    bool ok = true;
};

// Ill-formed UTF-8 decodes to U+FFFD, which has no numeric type and is skipped. A character counts
// as a digit when its numeric value is a whole number from 0 to 9, so digits of other scripts are
// read too; one-half (0.5), for example, clears ok and contributes 0.
NumericCharacters numericCharacters(std::string_view utf8) {
    NumericCharacters result;
    std::size_t i = 0;
    while (i < utf8.size()) {
        std::size_t start = i;
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(utf8.data(), i, utf8.size(), c);
        if (u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) == U_NT_NONE) {
            continue;
        }
        double value = u_getNumericValue(c);
        int digit = static_cast<int>(value);
        if (value < 0 || value > 9 || digit != value) {
            result.ok = false;
            digit = 0;
        }
        result.values.push_back(digit);
        result.text.append(utf8.substr(start, i - start));
    }
    return result;
}

// Sorted, non-overlapping byte ranges of the candidates accepted so far.
class AcceptedRanges {
public:
    // Empty ranges never overlap. Because the accepted ranges are sorted and disjoint, their ends
    // rise too, so a binary search finds the first range that ends after start. For ranges (2,5)
    // and (8,12), the query (5,8) finds (8,12), which does not start before 8, so there is no
    // overlap; the query (4,9) finds (2,5), which starts before 9, so it overlaps.
    bool overlaps(std::size_t start, std::size_t end) const {
        if (start == end) {
            return false;
        }
        // The first accepted range that ends after `start` is the only one that can overlap.
        auto it =
            std::upper_bound(m_ranges.begin(), m_ranges.end(), start,
                             [](std::size_t value, const std::pair<std::size_t, std::size_t>& r) {
                                 return value < r.second;
                             });
        return it != m_ranges.end() && it->first < end && it->first != it->second;
    }

    // Precondition: sorted is in order and overlaps neither itself nor the stored ranges; the
    // merge then keeps m_ranges sorted and disjoint.
    void add(const std::vector<std::pair<std::size_t, std::size_t>>& sorted) {
        std::vector<std::pair<std::size_t, std::size_t>> merged;
        merged.reserve(m_ranges.size() + sorted.size());
        std::merge(m_ranges.begin(), m_ranges.end(), sorted.begin(), sorted.end(),
                   std::back_inserter(merged));
        m_ranges = std::move(merged);
    }

private:
    std::vector<std::pair<std::size_t, std::size_t>> m_ranges;
};

// The number is added only when the kind occurs at least twice in the text, so a lone match gets a
// bare token and two matches get -1 and -2.
std::string token(SensitiveDataKind kind, int number, int total) {
    std::string text = "[REDACTED-";
    text += SensitiveDataKinds::tokenLabel(kind);
    if (total >= 2) {
        text += '-';
        text += std::to_string(number);
    }
    text += ']';
    return text;
}

} // namespace

namespace OutboundPrivacyShield {

// Results come out grouped by detector, not by position. A card match that fails the checksum is
// discarded before the overlap test and is never recorded as a range.
std::vector<CandidateMatch> collectCandidates(std::string_view text) {
    std::vector<CandidateMatch> candidates;
    AcceptedRanges accepted;
    for (SensitiveDataKind kind : kDetectorOrder) {
        // A detector's own matches never overlap one another, so checking them against the
        // earlier detectors' ranges and adding them afterwards is the same as checking each
        // against everything accepted before it.
        std::vector<std::pair<std::size_t, std::size_t>> added;
        for (const SensitiveDataDetectors::Match& match :
             SensitiveDataDetectors::matches(kind, text)) {
            std::string_view matched = text.substr(match.start, match.end - match.start);
            if (kind == SensitiveDataKind::paymentCard && !isValidCardNumber(matched)) {
                continue;
            }
            if (accepted.overlaps(match.start, match.end)) {
                continue;
            }
            candidates.push_back({match.start, match.end, kind, std::string(matched)});
            added.emplace_back(match.start, match.end);
        }
        accepted.add(added);
    }
    return candidates;
}

// Only trailing characters survive. A card written 4111 1111 1111 1111 previews as •••• 1111,
// because its last four are taken from the digits with the spaces removed. A key block shows a
// fixed label and none of its text, and an enum value outside the switch yields an empty string.
std::string maskedPreview(std::string_view matchedText, SensitiveDataKind kind) {
    switch (kind) {
    case SensitiveDataKind::ssn:
        return "***-**-" + TextUnits::suffix(matchedText, 4);
    case SensitiveDataKind::taxEIN:
        return "**-***" + TextUnits::suffix(matchedText, 4);
    case SensitiveDataKind::apiSecretKey:
        return TextUnits::prefix(matchedText, 8) + "\u2026" + TextUnits::suffix(matchedText, 4);
    case SensitiveDataKind::paymentCard:
        return "\u2022\u2022\u2022\u2022 " +
               TextUnits::suffix(numericCharacters(matchedText).text, 4);
    case SensitiveDataKind::cryptographicKey:
        return "PEM Private Key Block";
    }
    return "";
}

// Collects up to 20 digits and ignores every other character. It then requires 13 to 19 digits,
// rejects all zeros (which would pass the checksum) and applies the Luhn check from the rightmost
// digit. For 4111111111111111, the eight undoubled ones give 8, the seven doubled ones give 14 and
// the doubled leading 4 gives 8, making 30 in all, so the number is valid.
bool isValidCardNumber(std::string_view candidate) {
    // Every card match is checked, and a paste of digit runs has many; the common all-ASCII
    // candidate is read without building anything.
    std::array<int, 20> values{};
    std::size_t count = 0;
    bool ascii = true;
    for (char c : candidate) {
        // Any non-ASCII byte restarts the reading through numericCharacters, which rejects the
        // candidate if any numeric character is not a plain digit.
        if (static_cast<unsigned char>(c) >= 0x80) {
            ascii = false;
            break;
        }
        if (c >= '0' && c <= '9') {
            // A 21st ASCII digit ends the check early; exactly 20 digits fall through to the
            // length test below.
            if (count == values.size()) {
                return false;
            }
            values[count++] = c - '0';
        }
    }
    if (!ascii) {
        NumericCharacters numeric = numericCharacters(candidate);
        if (!numeric.ok || numeric.values.size() > values.size()) {
            return false;
        }
        count = numeric.values.size();
        std::copy(numeric.values.begin(), numeric.values.end(), values.begin());
    }
    if (count < 13 || count > 19) {
        return false;
    }
    if (std::all_of(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(count),
                    [](int d) { return d == 0; })) {
        return false;
    }
    int sum = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int digit = values[count - 1 - i];
        // Every second digit from the right is doubled, and a two-digit result is reduced by 9,
        // which equals the sum of its digits: 7 doubled is 14, which gives 5.
        if (i % 2 == 1) {
            digit *= 2;
            if (digit > 9) {
                digit -= 9;
            }
        }
        sum += digit;
    }
    return sum % 10 == 0;
}

// Empty text skips the detectors. Text without candidates comes back with redactedText equal to
// the original and no findings.
OutboundScanReport scan(std::string_view text) {
    OutboundScanReport report;
    report.originalText = std::string(text);
    std::vector<CandidateMatch> candidates =
        text.empty() ? std::vector<CandidateMatch>{} : collectCandidates(text);
    if (candidates.empty()) {
        report.redactedText = report.originalText;
        return report;
    }
    // Sorting by start numbers each kind's tokens in reading order and lets the copy loop walk the
    // text forward.
    std::sort(candidates.begin(), candidates.end(),
              [](const CandidateMatch& a, const CandidateMatch& b) { return a.start < b.start; });

    // Totals are counted in a first pass because each token needs to know whether its kind
    // repeats.
    std::map<SensitiveDataKind, int> totals;
    for (const CandidateMatch& candidate : candidates) {
        ++totals[candidate.kind];
    }
    std::map<SensitiveDataKind, int> counters;
    std::size_t copied = 0;
    report.findings.reserve(candidates.size());
    for (const CandidateMatch& candidate : candidates) {
        int number = ++counters[candidate.kind];
        std::string placeholder = token(candidate.kind, number, totals[candidate.kind]);
        // Each finding gets a fresh random id. The map keeps the original text under its
        // placeholder, and the placeholders stay distinct because each kind's tokens are numbered.
        report.findings.push_back({Uuid::randomString(), candidate.kind,
                                   maskedPreview(candidate.matchedText, candidate.kind),
                                   placeholder});
        report.localTokenMap[placeholder] = candidate.matchedText;
        // Ranges never overlap and are sorted, so building front to back is the same as
        // replacing them from the last to the first.
        report.redactedText.append(text.substr(copied, candidate.start - copied));
        report.redactedText.append(placeholder);
        copied = candidate.end;
    }
    // Copies whatever follows the last candidate.
    report.redactedText.append(text.substr(copied));
    return report;
}

} // namespace OutboundPrivacyShield
